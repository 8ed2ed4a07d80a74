# The address-library reader under libFuzzer (clang only). The format layer is compiled into the
# target itself so that the fuzzer's coverage instrumentation reaches the decoder.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(zephyrun-rel-fuzz ${CMAKE_CURRENT_LIST_DIR}/rel_fuzz.cpp
                                   ${PROJECT_SOURCE_DIR}/Plugin/src/Game/AddressLibrary.cpp)
  target_include_directories(zephyrun-rel-fuzz PRIVATE ${PROJECT_SOURCE_DIR}/Plugin/src)
  target_link_libraries(zephyrun-rel-fuzz PRIVATE zephyrun_third_party)
  target_compile_options(zephyrun-rel-fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(zephyrun-rel-fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  zephyrun_warnings(zephyrun-rel-fuzz)

  # New inputs go to a corpus folder of the build; the seeds in the source tree are only read.
  set(ZEPHYRUN_REL_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/rel)
  file(MAKE_DIRECTORY ${ZEPHYRUN_REL_CORPUS})
  add_test(NAME fuzz.rel
           COMMAND zephyrun-rel-fuzz -max_total_time=5 -timeout=10 -max_len=4096
                   ${ZEPHYRUN_REL_CORPUS} ${CMAKE_CURRENT_LIST_DIR}/corpus/rel)
  set_tests_properties(fuzz.rel PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
