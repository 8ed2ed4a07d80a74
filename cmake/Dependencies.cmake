# All dependencies are Debian packages. spdlog and fmt are used header-only (Debian ships fmt only as
# a Linux library), toml++ as installed, GoogleTest from the sources Debian ships.
#
# The cross compiler must not see /usr/include as a whole (glibc headers), so the three header-only
# libraries are offered through a folder of links to their own include directories.
set(ZEPHYRUN_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${ZEPHYRUN_THIRD_PARTY_INCLUDE})
foreach(lib spdlog fmt toml++)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/test.sh once, it installs what is needed")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${ZEPHYRUN_THIRD_PARTY_INCLUDE}/${lib} SYMBOLIC)
endforeach()

add_library(zephyrun_third_party INTERFACE)
target_include_directories(zephyrun_third_party SYSTEM INTERFACE ${ZEPHYRUN_THIRD_PARTY_INCLUDE})
target_compile_definitions(zephyrun_third_party INTERFACE
  SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
# Windows paths stay UTF-16 up to the file open: spdlog takes wide file names there (_wfsopen, _wmkdir).
if(WIN32)
  target_compile_definitions(zephyrun_third_party INTERFACE SPDLOG_WCHAR_FILENAMES)
endif()

# GoogleTest from source, for both builds.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
if(EMSCRIPTEN)
  # The web build has no unit tests of its own: its tests compare it with the native build.
elseif(EXISTS /usr/src/googletest/CMakeLists.txt)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  message(FATAL_ERROR "GoogleTest sources not found in /usr/src/googletest (package googletest)")
endif()

# Google Benchmark: Debian ships it as a Linux library only.
if(NOT WIN32)
  find_package(benchmark QUIET)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(WINE_PROGRAM NAMES wine wine64 REQUIRED)
  set(ZEPHYRUN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  # wine turns a file name outside ASCII into the Unix name in the locale's character set: under
  # the C locale of a bare machine it has none, and every such folder name fails. UTF-8 always
  # exists (C.UTF-8) and leaves the ANSI code page at wine's default; the code-page tests set their own.
  set(ZEPHYRUN_WINE_ENVIRONMENT WINEDEBUG=-all LC_ALL=C.UTF-8 ZEPHYRUN_WINE_PROGRAM=${WINE_PROGRAM})
  # Every wine start of the tests goes through this: it starts wine without address randomisation.
  set(ZEPHYRUN_WINE ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env ${ZEPHYRUN_WINE_ENVIRONMENT} WINEPREFIX=${ZEPHYRUN_WINEPREFIX} ${ZEPHYRUN_WINE})
endif()
