# The built program's command line, run with no display to connect to: --version and --help
# answer and end, anything else is refused, and none of them gets as far as the toolkit.
# Run by CTest as: cmake -DPROGRAM=<build/pinlan> -DVERSION=<project version> -P this file.
foreach(variable DISPLAY WAYLAND_DISPLAY)
  if(DEFINED ENV{${variable}})
    message(FATAL_ERROR "${variable} is set: the check must run without a display")
  endif()
endforeach()

function(expect arguments status out err)
  execute_process(COMMAND ${PROGRAM} ${arguments}
    RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err TIMEOUT 20)
  if(NOT got_status STREQUAL status)
    message(SEND_ERROR "pinlan ${arguments}: status '${got_status}', expected ${status}\n"
                       "stdout: ${got_out}\nstderr: ${got_err}")
  endif()
  if(NOT got_out MATCHES "${out}")
    message(SEND_ERROR "pinlan ${arguments}: stdout '${got_out}' does not match '${out}'")
  endif()
  if(NOT got_err MATCHES "${err}")
    message(SEND_ERROR "pinlan ${arguments}: stderr '${got_err}' does not match '${err}'")
  endif()
endfunction()

string(REPLACE "." "\\." version_pattern "${VERSION}")
expect(--version 0 "^pinlan ${version_pattern}\n$" "^$")
expect(--help 0 "^Usage: pinlan[^\n]*\n(.+\n)+$" "^$")
expect(--bogus 2 "^$" "^pinlan: unknown argument '--bogus' \\(see pinlan --help\\)\n$")
