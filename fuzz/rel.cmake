# The address-library reader. The format layer is compiled into the target itself so that the
# fuzzer's coverage instrumentation reaches the decoder.
zephyrun_fuzz_target(rel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rel_fuzz.cpp ${PROJECT_SOURCE_DIR}/Plugin/src/Game/AddressLibrary.cpp
  LIBRARIES zephyrun_third_party
  # Long enough for inputs that span two of the decoder's 4096-byte segments.
  MAX_LEN 8192
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/rel)
