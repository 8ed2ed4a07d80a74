# Runs the preview's launcher as a player would, under wine's cmd: from a game folder made of the
# two release archives, double-clicked (no argument) or with files dropped onto it, then holds its
# report against a case's expectations.
#   cmake -DWINE=... -DGAME=dir -DMOD=dir -DPREVIEW=dir -DOUT=dir -DEXPECT=case.expect
#         [-DLAYOUT=game|mo2] [-DEDITED=file] [-DDROP=file|file...] [-DBROKEN_DLL=TRUE] [-DSAID=text|text...]
#         [-DNOT_SAID=text|text...]
#         -DCHECK=CheckReport.cmake -P PreviewLauncher.cmake
# LAYOUT game: EDITED is the settings file the game holds in Data/SFSE/Plugins (none without it).
# LAYOUT mo2: GAME is a Mod Organizer 2 instance instead, the mod's files in mods/Zephyrun (the
# archive's Data folder is the mod's root), EDITED as the player's settings file in overwrite (and
# as My-Zephyrun.ini beside the mod's DLL; an empty overwrite without it), the preview unpacked
# into a folder of its own. DROP: the files dropped, in order, separated by "|";
# a relative one lies under GAME. BROKEN_DLL: the installed Zephyrun.dll is no library, so every
# run of the course fails; the launcher must then still leave the report. SAID: what the launcher
# must say; NOT_SAID: what it must not.
file(REMOVE_RECURSE "${GAME}" "${OUT}")
if(LAYOUT STREQUAL "mo2")
  file(COPY "${MOD}/Data/" DESTINATION "${GAME}/mods/Zephyrun")
  file(MAKE_DIRECTORY "${GAME}/overwrite")
  if(EDITED)
    file(MAKE_DIRECTORY "${GAME}/overwrite/SFSE/Plugins")
    file(COPY_FILE "${EDITED}" "${GAME}/overwrite/SFSE/Plugins/Zephyrun.ini")
    file(COPY_FILE "${EDITED}" "${GAME}/mods/Zephyrun/SFSE/Plugins/My-Zephyrun.ini")
  endif()
  set(tool "${GAME}/Zephyrun-Preview")
else()
  file(COPY "${MOD}/Data" DESTINATION "${GAME}")
  if(EDITED)
    file(COPY_FILE "${EDITED}" "${GAME}/Data/SFSE/Plugins/Zephyrun.ini")
  endif()
  set(tool "${GAME}")
endif()
file(COPY "${PREVIEW}/" DESTINATION "${tool}")
if(BROKEN_DLL)
  file(WRITE "${GAME}/Data/SFSE/Plugins/Zephyrun.dll" "not a library\n")
endif()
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
# With a settings file the launcher watches it until its input ends: here at once, after the first
# drawing (launcher-watch.sh tries the watch itself).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ZEPHYRUN_PREVIEW_QUIET=1 "ZEPHYRUN_PREVIEW_OUT=${out}"
    ${WINE} cmd /c "${launcher}" ${arguments}
  INPUT_FILE /dev/null
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "launcher said:\n${output}")
if(NOT EXISTS "${OUT}/Zephyrun-Preview.html" OR (NOT BROKEN_DLL AND NOT result EQUAL 0))
  message(FATAL_ERROR "the launcher made no report (exit ${result}):\n${output}\n${errors}")
endif()
string(REPLACE "|" ";" said "${SAID}")
foreach(text IN LISTS said)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the launcher did not say \"${text}\":\n${output}")
  endif()
endforeach()
string(REPLACE "|" ";" unsaid "${NOT_SAID}")
foreach(text IN LISTS unsaid)
  string(FIND "${output}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the launcher said \"${text}\":\n${output}")
  endif()
endforeach()
set(REPORT "${OUT}/Zephyrun-Preview.html")
include("${CHECK}")
