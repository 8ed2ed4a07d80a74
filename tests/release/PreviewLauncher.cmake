# Runs the preview's launcher as a player would, under wine's cmd: from a game folder made of the
# two release archives, double-clicked (no argument) or with files dropped onto it, then holds its
# report against a case's expectations.
#   cmake -DWINE=... -DGAME=dir -DMOD=dir -DPREVIEW=dir -DOUT=dir -DEXPECT=case.expect
#         [-DLAYOUT=game|mo2] [-DEDITED=file] [-DDROP=file|file...] -DCHECK=CheckReport.cmake
#         -P PreviewLauncher.cmake
# LAYOUT mo2: GAME is a Mod Organizer 2 instance instead, the mod's files in mods/Zephyrun (the
# archive's Data folder is the mod's root), EDITED as the player's settings file in overwrite (and
# as My-Zephyrun.ini beside the mod's DLL), the
# preview unpacked into a folder of its own. DROP: the files dropped, in order, separated by "|";
# a relative one lies under GAME.
file(REMOVE_RECURSE "${GAME}" "${OUT}")
if(LAYOUT STREQUAL "mo2")
  file(COPY "${MOD}/Data/" DESTINATION "${GAME}/mods/Zephyrun")
  file(MAKE_DIRECTORY "${GAME}/overwrite/SFSE/Plugins")
  file(COPY_FILE "${EDITED}" "${GAME}/overwrite/SFSE/Plugins/Zephyrun.ini")
  file(COPY_FILE "${EDITED}" "${GAME}/mods/Zephyrun/SFSE/Plugins/My-Zephyrun.ini")
  set(tool "${GAME}/Zephyrun-Preview")
else()
  file(COPY "${MOD}/Data" DESTINATION "${GAME}")
  set(tool "${GAME}")
endif()
file(COPY "${PREVIEW}/" DESTINATION "${tool}")
# Windows paths for cmd: wine shows the Unix root as drive Z:.
string(REPLACE "/" "\\" launcher "Z:${tool}/Zephyrun-Preview.bat")
string(REPLACE "/" "\\" out "Z:${OUT}")
set(arguments "")
if(DROP)
  string(REPLACE "|" ";" dropped "${DROP}")
  foreach(file IN LISTS dropped)
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${GAME}/${file}")
    endif()
    string(REPLACE "/" "\\" file "Z:${file}")
    list(APPEND arguments "${file}")
  endforeach()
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
