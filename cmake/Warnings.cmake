# Our own code builds with these as errors; third-party headers come in as system headers.
function(zephyrun_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
