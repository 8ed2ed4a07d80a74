# One gameplay pass of the real plugin code against the simulator's game in-process, beside the
# same game calls made directly, with the heap allocations of both counted.
if(TARGET zephyrun_inprocess_game)
  add_executable(zephyrun-pass-bench ${CMAKE_CURRENT_LIST_DIR}/pass_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/unit/AllocationCount.cpp)
  target_include_directories(zephyrun-pass-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
  target_link_libraries(zephyrun-pass-bench PRIVATE zephyrun_inprocess_game benchmark::benchmark)
  zephyrun_warnings(zephyrun-pass-bench)
  # The executable stands in for the game: its product version is read from the file beside it.
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:zephyrun-pass-bench>/zephyrun-pass-bench.version CONTENT "1.14.74.0\n")
endif()
