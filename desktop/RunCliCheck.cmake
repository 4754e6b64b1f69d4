# Runs the bellory executable once and checks its exit code and output (ctest helper).
#   cmake -DEXE=path -DEXPECT_RC=0 -DEXPECT_OUTPUT=regex [-DREJECT_OUTPUT=regex]
#         -DARGS="a|b|@TEMP@" -P RunCliCheck.cmake
# REJECT_OUTPUT, when not empty, is output the run must not contain.
# @TEMP@ in ARGS becomes a fresh temporary directory, removed afterwards.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp_root "$ENV{TMPDIR}")
else()
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(temp_dir "${tmp_root}/bellory-cli-${suffix}")

string(REPLACE "|" ";" arg_list "${ARGS}")
set(args "")
foreach(arg IN LISTS arg_list)
  if(arg STREQUAL "@TEMP@")
    file(MAKE_DIRECTORY "${temp_dir}")
    set(arg "${temp_dir}")
  endif()
  list(APPEND args "${arg}")
endforeach()

execute_process(COMMAND "${EXE}" ${args}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
file(REMOVE_RECURSE "${temp_dir}")

set(all "${out}${err}")
string(REPLACE "\n" " " flat "${all}")
message("bellory ${args}\n--- exit code: ${rc}\n--- output:\n${all}")
if(NOT rc STREQUAL "${EXPECT_RC}")
  message(FATAL_ERROR "expected exit code ${EXPECT_RC}, got ${rc}")
endif()
if(NOT flat MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "expected output matching '${EXPECT_OUTPUT}', got the output above")
endif()
if(NOT "${REJECT_OUTPUT}" STREQUAL "" AND flat MATCHES "${REJECT_OUTPUT}")
  message(FATAL_ERROR "expected no output matching '${REJECT_OUTPUT}', found '${CMAKE_MATCH_0}'")
endif()
