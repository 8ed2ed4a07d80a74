# The preview as a player runs it while Starfield runs, with the options the preview archive's
# launcher gives it: the game's installed settings file and plugin, a work folder and report of the
# player's, while the game holds its address-library sections. The preview has to work and leave the
# game's folder, its settings file, its log and its sections as they were.
#   cmake "-DSIM=command|of|the|simulator" -DWORK=dir -DSETTINGS=file -DPLUGIN=file
#         (-DDOCUMENTS=dir | -DWINE_USERS=dir) -P PreviewBesideGame.cmake
# DOCUMENTS: natively, the player's Documents folder is made here; WINE_USERS: under wine it is the
# prefix's own, shared with tests that write logs of their own there: only the game's log in it is
# looked at.
string(REPLACE "|" ";" sim "${SIM}")
file(REMOVE_RECURSE "${WORK}")
set(game "${WORK}/game")
file(MAKE_DIRECTORY "${game}/Data/SFSE/Plugins" "${WORK}/player" "${WORK}/temp")
file(COPY_FILE "${SETTINGS}" "${game}/Data/SFSE/Plugins/Zephyrun.ini")
get_filename_component(library "${PLUGIN}" NAME)
file(COPY_FILE "${PLUGIN}" "${game}/Data/SFSE/Plugins/${library}")
file(WRITE "${game}/Data/SFSE/Plugins/versionlib-1-14-74-0-1.bin" "the game's address library")
set(environment "TMPDIR=${WORK}/temp")
if(DOCUMENTS)
  set(documents "${DOCUMENTS}")
  file(WRITE "${documents}/My Games/Starfield/SFSE/Logs/Zephyrun.log" "the game's own log\n")
  list(APPEND environment "XDG_DOCUMENTS_DIR=${documents}")
else()
  file(GLOB documents LIST_DIRECTORIES true "${WINE_USERS}/*/Documents")
  list(FILTER documents EXCLUDE REGEX "/Public/")
  list(TRANSFORM documents APPEND "/My Games/Starfield/SFSE/Logs/Zephyrun.log")
endif()

# Every file below the folders (or the file itself), with its hash; "absent" for what is not there.
function(state out)
  set(lines "")
  foreach(place IN LISTS ARGN)
    if(IS_DIRECTORY "${place}")
      file(GLOB_RECURSE files LIST_DIRECTORIES false "${place}/*")
      list(SORT files)
    elseif(EXISTS "${place}")
      set(files "${place}")
    else()
      list(APPEND lines "${place} absent")
      continue()
    endif()
    foreach(path IN LISTS files)
      file(SHA256 "${path}" hash)
      list(APPEND lines "${path} ${hash}")
    endforeach()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

state(before "${game}" ${documents})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${environment} ${sim} beside-game --ini "${game}/Data/SFSE/Plugins/Zephyrun.ini"
    --plugin "${game}/Data/SFSE/Plugins/${library}" --work "${WORK}/player/runs"
    --report "${WORK}/player/Zephyrun-Preview.html"
  WORKING_DIRECTORY "${WORK}/player"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
state(after "${game}" ${documents})

if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/player/Zephyrun-Preview.html")
  message(FATAL_ERROR "the preview beside the running game failed (exit ${result}):\n${output}\n${errors}")
endif()
string(REGEX MATCHALL "running game: [^\n]*: the running game's table" intact "${output}")
list(LENGTH intact held)
if(NOT held EQUAL 2)
  message(FATAL_ERROR "the running game's two sections were not both intact after the preview:\n${output}")
endif()
if(NOT before STREQUAL after)
  string(REPLACE ";" "\n  " before "${before}")
  string(REPLACE ";" "\n  " after "${after}")
  message(FATAL_ERROR "the preview changed the game's files or its log\n before:\n  ${before}\n after:\n  ${after}")
endif()
message(STATUS "${output}")
