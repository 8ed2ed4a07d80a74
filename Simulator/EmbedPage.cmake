# Writes OUTPUT, a header that holds each of the files INPUTS (a list) as a C++ string constant named
# after the matching entry of NAMES, without the file's final line break:
#   cmake -DINPUTS=a.css;b.js -DNAMES=style;script -DNAMESPACE=Ns -DOUTPUT=Page.h -P EmbedPage.cmake
cmake_minimum_required(VERSION 3.25)
set(text "#pragma once\n// Made at build time from the files beside the preview's sources: edit those.\n\nnamespace ${NAMESPACE} {\n")
foreach(input name IN ZIP_LISTS INPUTS NAMES)
  file(READ "${input}" content)
  string(REGEX REPLACE "\n$" "" content "${content}")
  string(FIND "${content}" ")page\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the raw string's end mark )page\"")
  endif()
  string(APPEND text "\ninline constexpr const char ${name}[] = R\"page(${content})page\";\n")
endforeach()
string(APPEND text "\n} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
