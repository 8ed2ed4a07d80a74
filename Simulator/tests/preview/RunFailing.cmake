# Runs the preview with a plugin library that cannot be loaded: every run of the course fails, so
# the preview must end with exit code 1 and still write its report, which names the failed runs.
# WATCH: the watch instead, its input ended at once (it draws once): it must print no verdict on
# the file, only why the plugin did not run.
#   cmake "-DSIM=command|of|the|simulator" -DINI=file -DREPORT=file -DWORK=dir [-DWATCH=TRUE] -P RunFailing.cmake
string(REPLACE "|" ";" sim "${SIM}")
file(REMOVE_RECURSE "${WORK}")
file(REMOVE "${REPORT}")
set(plugin "${WORK}/plugin/Zephyrun.dll")
file(WRITE "${plugin}" "not a library\n")
if(WATCH)
  execute_process(COMMAND ${sim} --ini "${INI}" --plugin "${plugin}" --report "${REPORT}" --work "${WORK}/runs" --watch
    INPUT_FILE /dev/null RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  foreach(said "redrawn from the save of" "no verdict on the file: the plugin did not run (Zephyrun.dll cannot be loaded: it is not a"
               "The preview did not finish")
    string(FIND "${output}" "${said}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the watch did not say \"${said}\":\n${output}\n${errors}")
    endif()
  endforeach()
  string(FIND "${output}" "settings problem" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the watch counts settings problems of a file the plugin never read:\n${output}")
  endif()
  return()
endif()
execute_process(COMMAND ${sim} --ini "${INI}" --plugin "${plugin}" --report "${REPORT}" --work "${WORK}/runs"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the preview ended with ${result} instead of 1:\n${output}\n${errors}")
endif()
if(NOT EXISTS "${REPORT}")
  message(FATAL_ERROR "the preview wrote no report:\n${output}\n${errors}")
endif()
string(FIND "${output}" "did not complete" said)
if(said EQUAL -1)
  message(FATAL_ERROR "the preview did not say that runs did not complete:\n${output}")
endif()
