# Address-library load speed beside its floor, and attaching to a table another module decoded.
add_executable(zephyrun-rel-bench ${CMAKE_CURRENT_LIST_DIR}/rel_bench.cpp)
target_link_libraries(zephyrun-rel-bench PRIVATE zephyrun_core benchmark::benchmark)
target_compile_definitions(zephyrun-rel-bench PRIVATE ZEPHYRUN_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
zephyrun_warnings(zephyrun-rel-bench)
