# The settings loader: TOML text in, store out. The settings sources are compiled into the target
# itself so that the fuzzer's coverage instrumentation reaches them; the rest of the plugin (the log
# gates) comes from the core library. Seeds: our own small corpus and, when present, the TOML
# compliance cases in the shared folder. Inputs reach 128 KB: a key of tens of thousands of dotted
# parts once overflowed the parser's stack, and only a long input has such a key.
file(GLOB ZEPHYRUN_SETTINGS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Plugin/src/Settings/*.cpp)
set(ZEPHYRUN_SETTINGS_SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/settings)
if(EXISTS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
  list(APPEND ZEPHYRUN_SETTINGS_SEEDS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
endif()
zephyrun_fuzz_target(settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp ${ZEPHYRUN_SETTINGS_SOURCES}
  LIBRARIES zephyrun_core
  SEEDS ${ZEPHYRUN_SETTINGS_SEEDS}
  MAX_LEN 131072)
# The default file the loader writes is built into the plugin as a generated header.
target_include_directories(zephyrun-settings-fuzz PRIVATE ${PROJECT_BINARY_DIR}/Plugin/generated)
add_dependencies(zephyrun-settings-fuzz zephyrun_core)
