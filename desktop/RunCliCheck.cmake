# Runs the bellory executable once and checks its exit code and output (ctest helper).
#   cmake -DEXE=path -DEXPECT_RC=0 -DEXPECT_OUTPUT=regex [-DREJECT_OUTPUT=regex]
#         -DARGS="a|b|@TEMP@" -P RunCliCheck.cmake
# REJECT_OUTPUT, when not empty, is output the run must not contain.
# @TEMP@ in ARGS becomes a fresh temporary directory, removed afterwards.
include(${CMAKE_CURRENT_LIST_DIR}/CliCheckCommon.cmake)
cli_temp_dir(temp_dir bellory-cli)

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

cli_expect("bellory ${args}" "${rc}" "${out}${err}" "${EXPECT_RC}" "${EXPECT_OUTPUT}"
           "${REJECT_OUTPUT}")
