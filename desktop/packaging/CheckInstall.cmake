# Installs the build into a fresh prefix and checks the result as a user would meet it
# (ctest helper):
#   cmake -DBUILD_DIR=build -DRESOURCES_DIR=Resources -DAPP_ID=id -DICON_SIZES="48|64" \
#         -P CheckInstall.cmake
# Every file of the installed layout is there; the installed game, started from
# another folder with no --resources, finds share/bellory/ on its own and runs 120
# headless frames; desktop-file-validate and appstreamcli accept the two files.
include(${CMAKE_CURRENT_LIST_DIR}/../CliCheckCommon.cmake)
cli_temp_dir(root bellory-install)
set(prefix "${root}/prefix")
file(MAKE_DIRECTORY "${root}/data" "${root}/elsewhere")

function(fail message)
  file(REMOVE_RECURSE "${root}")
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command from a folder of its own; fails the check, with the command's output,
# unless it exits 0. The output is in ${out_var} afterwards.
function(run_checked what out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${root}/elsewhere" TIMEOUT 60)
  if(NOT rc STREQUAL "0")
    message("--- ${what}:\n${out}${err}")
    fail("${what} failed (exit code ${rc})")
  endif()
  message("--- ${what}: exit code 0")
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run_checked("cmake --install" ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(expected
    bin/bellory
    share/bellory/manta.json
    share/bellory/fonts/JKG-M_3.ttf
    share/bellory/layouts/SC_Title.csb
    share/bellory/icon/bellory-128.png
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg)
string(REPLACE "|" ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${prefix}/${file}" OR IS_DIRECTORY "${prefix}/${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  fail("not installed under ${prefix}: ${missing}")
endif()
# Every source asset made it, not just the ones named above.
file(GLOB_RECURSE source_assets RELATIVE "${RESOURCES_DIR}" LIST_DIRECTORIES false
     "${RESOURCES_DIR}/*")
file(GLOB_RECURSE installed_assets RELATIVE "${prefix}/share/bellory" LIST_DIRECTORIES false
     "${prefix}/share/bellory/*")
list(LENGTH source_assets source_count)
list(LENGTH installed_assets installed_count)
if(NOT source_count EQUAL installed_count)
  fail("share/bellory/ has ${installed_count} files, Resources/ has ${source_count}")
endif()

# The installed game on its own: another working folder, no --resources, and a data
# folder of its own (XDG_DATA_HOME) so nothing lands in the home folder.
set(ENV{XDG_DATA_HOME} "${root}/data")
run_checked("installed bellory" log "${prefix}/bin/bellory" --headless --frames 120)
message("${log}")
string(REPLACE "\n" " " flat "${log}")
string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" prefix_re "${prefix}")
string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" data_re "${root}/data/${APP_ID}")
if(NOT flat MATCHES "resources ${prefix_re}/share/bellory/?, data ${data_re}/?,")
  fail("the installed game did not name ${prefix}/share/bellory as its resources "
       "and ${root}/data/${APP_ID} as its data folder (output above)")
endif()
if(NOT flat MATCHES "ran 120 frames")
  fail("the installed game did not run its 120 frames (output above)")
endif()

find_program(desktop_validate desktop-file-validate)
find_program(appstreamcli appstreamcli)
if(NOT desktop_validate OR NOT appstreamcli)
  fail("desktop-file-validate or appstreamcli is missing: bash tools/deps.sh installs them")
endif()
run_checked("desktop-file-validate" ignored "${desktop_validate}"
            "${prefix}/share/applications/${APP_ID}.desktop")
# Pedantic hints do not change the exit code; warnings and errors do.
run_checked("appstreamcli validate" ignored "${appstreamcli}" validate --no-net
            "${prefix}/share/metainfo/${APP_ID}.metainfo.xml")

file(REMOVE_RECURSE "${root}")
message("installed layout, installed run and both validators: all good")
