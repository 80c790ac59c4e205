# The programs, files and outputs that the README and docs/ show are the
# real ones, and the package table lists what the set-up script installs.
#
# Included from tests/docs/CMakeLists.txt it registers the test; run as a
# script (cmake -DSOURCE_DIR=... -P examples.cmake) it is the body of that test.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(NOT TARGET first_search)  # the examples are not built
    return()
  endif()
  add_test(NAME docs.examples
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/docs_examples
      -DFIRST_SEARCH=$<TARGET_FILE:first_search>
      -DMEMETIC=$<TARGET_FILE:memetic>
      -DPARALLEL_MEMETIC=$<TARGET_FILE:parallel_memetic>
      -DASK_TELL=$<TARGET_FILE:ask_tell>
      -DIPOP_RESTARTS=$<TARGET_FILE:ipop_restarts>
      -DBIPOP_IN_A_BOX=$<TARGET_FILE:bipop_in_a_box>
      -DCMAES_TEST=$<TARGET_FILE:cmaes_test>
      -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures 0)

# The body of the first fenced block that opens after the first marker in
# page (a path under the source tree).
function(page_block page marker out)
  file(READ ${SOURCE_DIR}/${page} text)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page}: no '${marker}'")
  endif()
  string(LENGTH "${marker}" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "\n```" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "${page}: no block after '${marker}'")
  endif()
  math(EXPR open "${open} + 4")
  string(SUBSTRING "${rest}" ${open} -1 rest)
  string(FIND "${rest}" "\n" eol)  # end of the fence line (its language)
  math(EXPR eol "${eol} + 1")
  string(SUBSTRING "${rest}" ${eol} -1 rest)
  string(FIND "${rest}" "\n```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${page}: unterminated block after '${marker}'")
  endif()
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${rest}" 0 ${close} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

function(expect_same what shown actual)
  if(NOT shown STREQUAL actual)
    message(SEND_ERROR "${what} differs.\n--- shown:\n${shown}--- actual:\n${actual}---")
  endif()
endfunction()

function(expect_file page marker path)
  page_block(${page} "${marker}" shown)
  file(READ ${SOURCE_DIR}/${path} actual)
  expect_same("${page}: block for ${path}" "${shown}" "${actual}")
endfunction()

function(expect_output page marker program expected_rc)
  page_block(${page} "${marker}" shown)
  execute_process(COMMAND ${program} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE actual)
  if(NOT rc EQUAL expected_rc)
    message(SEND_ERROR "${program} exited with ${rc}")
  endif()
  expect_same("${page}: output of ${program}" "${shown}" "${actual}")
endfunction()

# The package table lists exactly what the set-up scripts install, one
# package a row, each with its reason.
file(STRINGS ${SOURCE_DIR}/scripts/packages.sh lines REGEX "^(PROGRAM|TEST|FUZZ)_PACKAGES=\"")
set(installed)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[A-Z]+_PACKAGES=\"(.*)\"$" "\\1" words "${line}")
  string(REGEX REPLACE "[ ]+" ";" words "${words}")
  foreach(w IN LISTS words)
    if(NOT w MATCHES "^\\$")
      list(APPEND installed ${w})
    endif()
  endforeach()
endforeach()
file(READ ${SOURCE_DIR}/docs/development.md development)
string(FIND "${development}" "The packages are:\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "docs/development.md: no package table")
endif()
string(SUBSTRING "${development}" ${at} -1 rest)
string(FIND "${rest}" "\n\n" table_start)
string(SUBSTRING "${rest}" ${table_start} -1 rest)
string(FIND "${rest}" "|\n\n" table_end)
string(SUBSTRING "${rest}" 0 ${table_end} table)
string(REGEX MATCHALL "\n\\| `[^`]+` \\| [^\n|]*[^ \n|][^\n|]* " rows "${table}")
set(listed)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\\| `([^`]+)`.*" "\\1" package "${row}")
  list(APPEND listed ${package})
endforeach()
list(SORT installed)
list(SORT listed)
expect_same("docs/development.md: package table (rows with a reason)" "${listed}\n" "${installed}\n")

expect_file(README.md "`examples/first_search/first_search.cpp`, complete:"
  examples/first_search/first_search.cpp)
expect_output(README.md "It prints" ${FIRST_SEARCH} 0)
expect_file(docs/library.md "`examples/first_search/CMakeLists.txt`:"
  examples/first_search/CMakeLists.txt)
expect_output(docs/library.md "./build/examples/memetic\n```" ${MEMETIC} 0)
expect_output(docs/library.md "./build/examples/parallel_memetic\n```" ${PARALLEL_MEMETIC} 0)
expect_output(docs/library.md "./build/examples/ask_tell\n```" ${ASK_TELL} 0)
expect_file(docs/library.md "`examples/ipop_restarts.cpp`, complete:" examples/ipop_restarts.cpp)
expect_output(docs/library.md "./build/examples/ipop_restarts\n```" ${IPOP_RESTARTS} 0)
expect_file(docs/library.md "`examples/bipop_in_a_box.cpp`, complete:" examples/bipop_in_a_box.cpp)
expect_output(docs/library.md "./build/examples/bipop_in_a_box\n```" ${BIPOP_IN_A_BOX} 0)
expect_file(docs/ee_ml.md "The example in `examples/`:" examples/entrada.dat)

# cmaes_test writes ISO 8859-1; the page shows the same text in UTF-8.
page_block(docs/library.md "and prints two lines" shown)
file(WRITE ${WORK_DIR}/cmaes_test.shown "${shown}")
file(READ ${WORK_DIR}/cmaes_test.shown shown_hex HEX)
string(REPLACE "c3a9" "e9" shown_hex "${shown_hex}")  # e-acute
execute_process(COMMAND ${CMAES_TEST} OUTPUT_FILE ${WORK_DIR}/cmaes_test.out RESULT_VARIABLE rc)
file(READ ${WORK_DIR}/cmaes_test.out actual_hex HEX)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "cmaes_test exited with ${rc}")
endif()
expect_same("docs/library.md: output of cmaes_test (hex)" "${shown_hex}\n" "${actual_hex}\n")
