# Records a run of the bellory executable, maybe edits the recording, and replays it
# (ctest helper for the replay cases in desktop/CMakeLists.txt).
#   cmake -DEXE=path -DARGS="a|b" [-DEDIT_FROM=regex -DEDIT_TO=text]
#         -DEXPECT_RC=n -DEXPECT_OUTPUT=regex -P ReplayCliCheck.cmake
# ARGS are the recording run's flags (it is headless, in a fresh data folder).
# Without an edit the run is recorded twice, in two fresh data folders, and both
# recordings must have the same checkpoints and end. With one, EDIT_FROM must match
# the recording (\n in either stands for a line break). Then the (edited) first
# recording is replayed headless and must exit EXPECT_RC with EXPECT_OUTPUT.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp_root "$ENV{TMPDIR}")
else()
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(dir "${tmp_root}/bellory-replay-cli-${suffix}")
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
set(all "${out}${err}")
string(REPLACE "\n" " " flat "${all}")
message("bellory --headless --replay (recorded with ${args})\n--- exit code: ${rc}\n--- output:\n${all}")
if(NOT rc STREQUAL "${EXPECT_RC}")
  message(FATAL_ERROR "expected exit code ${EXPECT_RC}, got ${rc}")
endif()
if(NOT flat MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "expected output matching '${EXPECT_OUTPUT}', got the output above")
endif()
