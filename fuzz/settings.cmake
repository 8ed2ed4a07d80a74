# The settings loader: TOML text in, store out. The settings sources are compiled into the target
# itself so that the fuzzer's coverage instrumentation reaches them; the rest of the plugin (the log
# gates) comes from the core library. Seeds: our own small corpus and, when present, the TOML
# compliance cases in the shared folder. Inputs reach the 64 KiB a settings file may hold: only a
# long input has a key of thousands of dotted parts, or the shapes whose verdict once cost the cube
# of their lines; a longer one is refused by its size.
file(GLOB ZEPHYRUN_SETTINGS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Plugin/src/Settings/*.cpp)
set(ZEPHYRUN_SETTINGS_SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/settings)
if(EXISTS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
  list(APPEND ZEPHYRUN_SETTINGS_SEEDS ${PROJECT_SOURCE_DIR}/../shared/toml-test)
endif()
zephyrun_fuzz_target(settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp ${ZEPHYRUN_SETTINGS_SOURCES}
  LIBRARIES zephyrun_core
  SEEDS ${ZEPHYRUN_SETTINGS_SEEDS}
  MAX_LEN 65536)
