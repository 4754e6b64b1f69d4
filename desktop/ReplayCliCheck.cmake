# Records a run of the bellory executable, maybe edits the recording, and replays it
# (ctest helper for the replay cases in desktop/CMakeLists.txt).
#   cmake -DEXE=path -DARGS="a|b" [-DEDIT_FROM=regex -DEDIT_TO=text]
#         -DEXPECT_RC=n -DEXPECT_OUTPUT=regex -P ReplayCliCheck.cmake
# ARGS are the recording run's flags (it is headless, in a fresh data folder).
# Without an edit the run is recorded twice, in two fresh data folders, and both
# recordings must have the same checkpoints and end. With one, EDIT_FROM must match
# the recording (\n in either stands for a line break). Then the (edited) first
# recording is replayed headless and must exit EXPECT_RC with EXPECT_OUTPUT.
include(${CMAKE_CURRENT_LIST_DIR}/CliCheckCommon.cmake)
cli_temp_dir(dir bellory-replay-cli)
file(MAKE_DIRECTORY "${dir}/a" "${dir}/b")
string(REPLACE "|" ";" args "${ARGS}")

function(fail message)
  file(REMOVE_RECURSE "${dir}")
  message(FATAL_ERROR "${message}")
endfunction()

# Records into ${dir}/<name>.rec; gives back the checkpoint and end lines.
function(record name out_var)
  execute_process(COMMAND "${EXE}" --headless ${args} --data-dir "${dir}/${name}"
                          --record "${dir}/${name}.rec"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT rc STREQUAL "0")
    fail("recording with ${args} exited ${rc}:\n${out}${err}")
  endif()
  file(STRINGS "${dir}/${name}.rec" checks REGEX "^(check|end) ")
  set(${out_var} "${checks}" PARENT_SCOPE)
endfunction()

record(a checks_a)
if("${checks_a}" STREQUAL "")
  fail("the recording has no checkpoints")
endif()

if("${EDIT_FROM}" STREQUAL "")
  record(b checks_b)
  if(NOT checks_a STREQUAL checks_b)
    fail("two recordings of the same run differ:\n${checks_a}\n---\n${checks_b}")
  endif()
else()
  string(REPLACE "\\n" "\n" from "${EDIT_FROM}")
  string(REPLACE "\\n" "\n" to "${EDIT_TO}")
  file(READ "${dir}/a.rec" text)
  string(REGEX REPLACE "${from}" "${to}" edited "${text}")
  if(edited STREQUAL text)
    fail("'${EDIT_FROM}' is not in the recording:\n${text}")
  endif()
  file(WRITE "${dir}/a.rec" "${edited}")
endif()

execute_process(COMMAND "${EXE}" --headless --replay "${dir}/a.rec"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
file(REMOVE_RECURSE "${dir}")
cli_expect("bellory --headless --replay (recorded with ${args})" "${rc}" "${out}${err}"
           "${EXPECT_RC}" "${EXPECT_OUTPUT}" "")
