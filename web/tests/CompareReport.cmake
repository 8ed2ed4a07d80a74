# The node command's report and the native program's for one settings file, compared byte for byte
# once the line naming the plugin is the same in both.
#   cmake -DNODE=node -DCOMMAND=zephyrun-preview.cjs -DNATIVE=zephyrun-sim -DINI=file -DWORK=dir -P CompareReport.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${NATIVE}")
  message(FATAL_ERROR "the native program ${NATIVE} is missing: build the native preset first")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${NODE}" "${COMMAND}" --ini "${INI}" --report "${WORK}/web.html"
  RESULT_VARIABLE webResult OUTPUT_VARIABLE webOutput ERROR_VARIABLE webOutput)
execute_process(COMMAND "${NATIVE}" --ini "${INI}" --report "${WORK}/native.html" --work "${WORK}/runs"
  RESULT_VARIABLE nativeResult OUTPUT_QUIET ERROR_VARIABLE nativeOutput)
if(NOT webResult EQUAL 0)
  message(FATAL_ERROR "the node command failed (${webResult}): ${webOutput}")
endif()
if(NOT EXISTS "${WORK}/native.html")
  message(FATAL_ERROR "the native program wrote no report (${nativeResult}): ${nativeOutput}")
endif()
# Only that line may differ: read as bytes (hex), so that no byte of either page is lost or changed.
foreach(side web native)
  file(READ "${WORK}/${side}.html" bytes HEX)
  # From "<br>Plugin: " to the next "</p>"
  string(FIND "${bytes}" "3c62723e506c7567696e3a20" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "the ${side} report has no line naming the plugin")
  endif()
  string(SUBSTRING "${bytes}" 0 ${start} head)
  string(SUBSTRING "${bytes}" ${start} -1 rest)
  string(FIND "${rest}" "3c2f703e" end)
  string(SUBSTRING "${rest}" ${end} -1 tail)
  set(${side}Bytes "${head}PLUGIN${tail}")
endforeach()
if(NOT webBytes STREQUAL nativeBytes)
  execute_process(COMMAND diff "${WORK}/native.html" "${WORK}/web.html" OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 3000 difference)
  message(FATAL_ERROR "the web build's report differs from the program's for ${INI}:\n${difference}")
endif()
