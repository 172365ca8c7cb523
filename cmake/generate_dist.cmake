# Writes the manual page and the shell completions with the freshly built binary (`tovik --generate`),
# so they always describe its actual command line. Called with -DTOVIK=<binary> -DOUT=<directory>.
file(MAKE_DIRECTORY ${OUT})
foreach(pair "man;tovik.1" "bash;tovik.bash" "zsh;_tovik" "fish;tovik.fish")
  list(GET pair 0 what)
  list(GET pair 1 name)
  # A sanitizer build must not fail the step over its leak report.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${TOVIK} --generate ${what}
                  OUTPUT_FILE ${OUT}/${name}.tmp RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tovik --generate ${what} failed: ${status}")
  endif()
  file(RENAME ${OUT}/${name}.tmp ${OUT}/${name})
endforeach()
# Debian wants manual pages compressed, without a timestamp in the gzip header.
execute_process(COMMAND gzip -9nf ${OUT}/tovik.1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${status}")
endif()
