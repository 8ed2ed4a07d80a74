# Runs the preview's launcher as a player would, under wine's cmd: from a game folder made of the
# two release archives, double-clicked (no argument) or with a settings file dropped onto it, then
# holds its report against a case's expectations.
#   cmake -DWINE=... -DGAME=dir -DMOD=dir -DPREVIEW=dir -DOUT=dir -DEXPECT=case.expect
#         [-DDROP=file] -DCHECK=CheckReport.cmake -P PreviewLauncher.cmake
file(REMOVE_RECURSE "${GAME}" "${OUT}")
file(COPY "${MOD}/Data" DESTINATION "${GAME}")
file(COPY "${PREVIEW}/" DESTINATION "${GAME}")
# Windows paths for cmd: wine shows the Unix root as drive Z:.
string(REPLACE "/" "\\" launcher "Z:${GAME}/Zephyrun-Preview.bat")
string(REPLACE "/" "\\" out "Z:${OUT}")
set(arguments "")
if(DROP)
  string(REPLACE "/" "\\" dropped "Z:${DROP}")
  set(arguments "${dropped}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ZEPHYRUN_PREVIEW_QUIET=1 "ZEPHYRUN_PREVIEW_OUT=${out}"
    ${WINE} cmd /c "${launcher}" ${arguments}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "launcher said:\n${output}")
if(NOT result EQUAL 0 OR NOT EXISTS "${OUT}/Zephyrun-Preview.html")
  message(FATAL_ERROR "the launcher made no report (exit ${result}):\n${output}\n${errors}")
endif()
set(REPORT "${OUT}/Zephyrun-Preview.html")
include("${CHECK}")
