# Pieces the ctest helper scripts share (RunCliCheck, ReplayCliCheck, packaging/CheckInstall).

# A fresh folder name below $TMPDIR (or /tmp) in out_var; the caller creates and removes it.
function(cli_temp_dir out_var prefix)
  if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(tmp_root "$ENV{TMPDIR}")
  else()
    set(tmp_root "/tmp")
  endif()
  string(RANDOM LENGTH 12 suffix)
  set(${out_var} "${tmp_root}/${prefix}-${suffix}" PARENT_SCOPE)
endfunction()

# Prints what ran and its output, then fails unless it exited expect_rc with output
# matching expect_output (and, when reject_output is not empty, none matching it).
function(cli_expect what rc output expect_rc expect_output reject_output)
  string(REPLACE "\n" " " flat "${output}")
  message("${what}\n--- exit code: ${rc}\n--- output:\n${output}")
  if(NOT rc STREQUAL "${expect_rc}")
    message(FATAL_ERROR "expected exit code ${expect_rc}, got ${rc}")
  endif()
  if(NOT flat MATCHES "${expect_output}")
    message(FATAL_ERROR "expected output matching '${expect_output}', got the output above")
  endif()
  if(NOT "${reject_output}" STREQUAL "" AND flat MATCHES "${reject_output}")
    message(FATAL_ERROR "expected no output matching '${reject_output}', found '${CMAKE_MATCH_0}'")
  endif()
endfunction()
