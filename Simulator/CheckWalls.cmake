# Fails when a source of the simulator includes a header by a path ("../run/Runner.h",
# "game/Game.h"): a room reaches another only through the library it links (src/CMakeLists.txt).
#   cmake -DSOURCES=a.cpp;b.h -DSTAMP=file -P CheckWalls.cmake
cmake_minimum_required(VERSION 3.25)
set(found "")
foreach(file IN LISTS SOURCES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*[/\\\\]")
  foreach(line IN LISTS lines)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "an include names a path; link the room that holds the header instead:${found}")
endif()
file(TOUCH "${STAMP}")
