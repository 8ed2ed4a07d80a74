# The settings loader under libFuzzer (clang only): TOML text in, store out. The settings sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation reaches them; the
# rest of the plugin (the log gates) comes from the core library.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB ZEPHYRUN_SETTINGS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Plugin/src/Settings/*.cpp)
  add_executable(zephyrun-settings-fuzz ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp ${ZEPHYRUN_SETTINGS_SOURCES})
  target_link_libraries(zephyrun-settings-fuzz PRIVATE zephyrun_core)
  target_compile_options(zephyrun-settings-fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(zephyrun-settings-fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  zephyrun_warnings(zephyrun-settings-fuzz)

  # New inputs go to a corpus folder of the build; the seeds are only read: our own small corpus and,
  # when present, the TOML compliance cases in the shared folder.
  set(ZEPHYRUN_SETTINGS_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/settings)
  file(MAKE_DIRECTORY ${ZEPHYRUN_SETTINGS_CORPUS})
  set(ZEPHYRUN_SETTINGS_SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/settings)
  if(EXISTS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
    list(APPEND ZEPHYRUN_SETTINGS_SEEDS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
  endif()
  add_test(NAME fuzz.settings
           COMMAND zephyrun-settings-fuzz -max_total_time=5 -timeout=10 -max_len=4096
                   ${ZEPHYRUN_SETTINGS_CORPUS} ${ZEPHYRUN_SETTINGS_SEEDS})
  set_tests_properties(fuzz.settings PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
