# Settings reload beside toml++ parsing the same text alone, reads on the worker's path, and the
# worker's longest wait on the settings guard while reloads run.
add_executable(zephyrun-settings-bench ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp)
target_link_libraries(zephyrun-settings-bench PRIVATE zephyrun_core benchmark::benchmark)
target_compile_definitions(zephyrun-settings-bench PRIVATE
  ZEPHYRUN_DIST_INI="${PROJECT_SOURCE_DIR}/Plugin/src/Settings/Zephyrun.ini")
zephyrun_warnings(zephyrun-settings-bench)
