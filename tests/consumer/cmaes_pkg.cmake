# Tests of the installed CMA-ES package (with tests/consumer/project and the README's
# first program) and of the memetic example.
#
# This file has two roles. Included from tests/consumer/CMakeLists.txt it registers
# the tests; run as a script (cmake -DCHECK=... -P cmaes_pkg.cmake) it is
# the body of those tests.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # -------------------------------------------------------------------------
  # Registration.
  include(GNUInstallDirs)

  # Under the sanitizers the consumer's own code is sanitized as well (the
  # archive brings the run-time libraries to the link itself).
  set(_pkg_copts "${CMAKE_CXX_FLAGS}")
  set(_pkg_lopts "${CMAKE_EXE_LINKER_FLAGS}")
  if(EVO_SANITIZE)
    string(REPLACE ";" " " _pkg_san "${EVO_SANITIZER_COMPILE_FLAGS}")
    string(APPEND _pkg_copts " ${_pkg_san}")
  endif()
  string(STRIP "${_pkg_copts}" _pkg_copts)
  string(STRIP "${_pkg_lopts}" _pkg_lopts)

  add_test(NAME cmaes_pkg.consumer
    COMMAND ${CMAKE_COMMAND}
      -DCHECK=consumer
      -DBUILD_TREE=${PROJECT_BINARY_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cmaes_pkg_consumer
      -DCONSUMER_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/project
      -DFIRST_SEARCH_SOURCE=${PROJECT_SOURCE_DIR}/examples/first_search
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
      -DGENERATOR=${CMAKE_GENERATOR}
      -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      -DCXX=${CMAKE_CXX_COMPILER}
      -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      "-DCXX_FLAGS=${_pkg_copts}"
      "-DLINKER_FLAGS=${_pkg_lopts}"
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(cmaes_pkg.consumer PROPERTIES TIMEOUT 600)

  # Every example built against the installed tree prints what the one
  # built in this tree prints.
  if(TARGET memetic)
    set(_pkg_programs "")
    foreach(example first_search memetic parallel_memetic ask_tell ipop_restarts observe_search)
      string(APPEND _pkg_programs "|${example}=$<TARGET_FILE:${example}>")
    endforeach()
    add_test(NAME cmaes_pkg.examples
      COMMAND ${CMAKE_COMMAND}
        -DCHECK=examples
        -DBUILD_TREE=${PROJECT_BINARY_DIR}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cmaes_pkg_examples
        -DEXAMPLES_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/examples
        -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples
        "-DIN_TREE=${_pkg_programs}"
        -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
        -DGENERATOR=${CMAKE_GENERATOR}
        -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
        -DCXX=${CMAKE_CXX_COMPILER}
        -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
        "-DCXX_FLAGS=${_pkg_copts}"
        "-DLINKER_FLAGS=${_pkg_lopts}"
        -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(cmaes_pkg.examples PROPERTIES TIMEOUT 900)
    unset(_pkg_programs)
  endif()

  if(TARGET memetic)
    add_test(NAME cmaes_pkg.memetic_example
      COMMAND ${CMAKE_COMMAND} -DCHECK=memetic -DPROGRAM=$<TARGET_FILE:memetic>
        -P ${CMAKE_CURRENT_LIST_FILE})
  endif()

  unset(_pkg_copts)
  unset(_pkg_lopts)
  unset(_pkg_san)

elseif(CHECK STREQUAL "consumer")
  # -------------------------------------------------------------------------
  # Install this build tree's library into a scratch prefix, then configure,
  # build and run tests/consumer/project against it, as a user's project would.
  set(prefix ${WORK_DIR}/prefix)
  set(bin ${WORK_DIR}/build)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})

  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunStep.cmake)

  # Installed in one place and used from another: the package is relocatable.
  run_step("install" ${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${WORK_DIR}/installed
    --component cmaes_ls)
  file(RENAME ${WORK_DIR}/installed ${prefix})
  foreach(f ${LIBDIR}/libcmaes_ls.a
            ${INCLUDEDIR}/cmaes_ls/cmaes.h ${INCLUDEDIR}/cmaes_ls/newutil.h
            ${LIBDIR}/cmake/cmaes_ls/cmaes_lsConfig.cmake
            ${LIBDIR}/cmake/cmaes_ls/cmaes_lsConfigVersion.cmake
            ${LIBDIR}/cmake/cmaes_ls/cmaes_lsTargets.cmake
            ${LIBDIR}/cmake/cmaes_ls/FindNewmat.cmake)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  # The installed target must point into the prefix, never back at the tree.
  file(GLOB targets_files ${prefix}/${LIBDIR}/cmake/cmaes_ls/cmaes_lsTargets*.cmake)
  foreach(f ${targets_files})
    file(READ ${f} content)
    string(FIND "${content}" "${BUILD_TREE}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} refers to the build tree")
    endif()
  endforeach()

  set(gen_args -G ${GENERATOR})
  if(MAKE_PROGRAM)
    list(APPEND gen_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run_step("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${bin} ${gen_args}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  # Found in the scratch prefix, not somewhere else on the machine.
  file(STRINGS ${bin}/CMakeCache.txt found_dir REGEX "^cmaes_ls_DIR:")
  if(NOT found_dir STREQUAL "cmaes_ls_DIR:PATH=${prefix}/${LIBDIR}/cmake/cmaes_ls")
    message(FATAL_ERROR "package found elsewhere: ${found_dir}")
  endif()

  run_step("consumer build" ${CMAKE_COMMAND} --build ${bin})
  run_step("consumer run" ${bin}/consumer)
  message("${step_output}")
  # 600 evaluations exactly: the budget, with one objective call per
  # sampled offspring.
  if(NOT step_output MATCHES "^before 22.5\nafter [^\n]+\ncalls 600\nconsumer ok\n$")
    message(FATAL_ERROR "unexpected consumer output:\n${step_output}")
  endif()
  run_step("old spellings run" ${bin}/old_spellings)
  if(NOT step_output STREQUAL "old spellings: ok\n")
    message(FATAL_ERROR "unexpected old_spellings output:\n${step_output}")
  endif()

  # The README's first program with its own CMakeLists.txt, as shown there.
  set(first ${WORK_DIR}/first_search)
  run_step("first_search configure" ${CMAKE_COMMAND} -S ${FIRST_SEARCH_SOURCE} -B ${first}
    ${gen_args} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run_step("first_search build" ${CMAKE_COMMAND} --build ${first})
  run_step("first_search run" ${first}/first_search)
  if(NOT step_output MATCHES "\nbest: 1.0000 1.0000 1.0000 1.0000 1.0000\n$")
    message(FATAL_ERROR "unexpected first_search output:\n${step_output}")
  endif()

elseif(CHECK STREQUAL "examples")
  # -------------------------------------------------------------------------
  # Install, then build every example against the installed tree alone: a
  # header included by a name the package does not install fails here.
  set(prefix ${WORK_DIR}/prefix)
  set(bin ${WORK_DIR}/build)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunStep.cmake)
  run_step("install" ${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${prefix}
    --component cmaes_ls)
  if(NOT EXISTS ${prefix}/${INCLUDEDIR}/cmaes_ls/crmath.h)
    message(FATAL_ERROR "not installed: ${INCLUDEDIR}/cmaes_ls/crmath.h")
  endif()
  set(gen_args -G ${GENERATOR})
  if(MAKE_PROGRAM)
    list(APPEND gen_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run_step("configure" ${CMAKE_COMMAND} -S ${EXAMPLES_SOURCE} -B ${bin} ${gen_args}
    -DEXAMPLES_DIR=${EXAMPLES_DIR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run_step("build" ${CMAKE_COMMAND} --build ${bin} -j 2)
  string(REPLACE "|" ";" in_tree_programs "${IN_TREE}")
  list(REMOVE_ITEM in_tree_programs "")
  foreach(pair IN LISTS in_tree_programs)
    string(REGEX REPLACE "=.*" "" name "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" in_tree "${pair}")
    # observe_search writes its rows to the file it is given.
    set(args "")
    if(name STREQUAL "observe_search")
      set(args ${WORK_DIR}/NAME.csv)
    endif()
    string(REPLACE NAME installed installed_args "${args}")
    string(REPLACE NAME in_tree tree_args "${args}")
    run_step("${name} (installed)" ${bin}/${name} ${installed_args})
    set(installed_out "${step_output}")
    run_step("${name} (this tree)" ${in_tree} ${tree_args})
    if(NOT installed_out STREQUAL step_output OR installed_out STREQUAL "")
      message(FATAL_ERROR "${name} prints otherwise when built against the installed tree:\n"
        "${installed_out}\n--- this tree's:\n${step_output}")
    endif()
    if(args)
      file(READ ${WORK_DIR}/installed.csv a)
      file(READ ${WORK_DIR}/in_tree.csv b)
      if(NOT a STREQUAL b)
        message(FATAL_ERROR "${name} writes another file when built against the installed tree")
      endif()
    endif()
    message("${name}: the same output")
  endforeach()

elseif(CHECK STREQUAL "memetic")
  # -------------------------------------------------------------------------
  # The example: exit 0, one line per round with a finite fitness for every
  # member, no member ever getting worse, and some progress overall.
  execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "memetic exited with ${rc}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "memetic wrote to standard error")
  endif()

  string(REGEX MATCHALL "round [0-9]+:[^\n]*" rounds "${out}")
  list(LENGTH rounds nrounds)
  if(nrounds LESS 3)
    message(FATAL_ERROR "expected at least 3 round lines, got ${nrounds}")
  endif()
  set(number "-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?")
  set(previous "")
  set(expected_round 0)
  foreach(line IN LISTS rounds)
    if(NOT line MATCHES "^round ${expected_round}:( ${number})+$")
      message(FATAL_ERROR "malformed line: '${line}'")
    endif()
    string(REGEX REPLACE "^round [0-9]+: " "" values "${line}")
    string(REPLACE " " ";" values "${values}")
    list(LENGTH values nmembers)
    if(expected_round EQUAL 0)
      set(first "${values}")
      set(members ${nmembers})
    elseif(NOT nmembers EQUAL members)
      message(FATAL_ERROR "round ${expected_round}: ${nmembers} members, expected ${members}")
    else()
      math(EXPR last_index "${members} - 1")
      foreach(i RANGE ${last_index})
        list(GET values ${i} now)
        list(GET previous ${i} before)
        if(now GREATER before)
          message(FATAL_ERROR "member ${i} got worse in round ${expected_round}: ${before} -> ${now}")
        endif()
      endforeach()
    endif()
    set(previous "${values}")
    math(EXPR expected_round "${expected_round} + 1")
  endforeach()
  # Every member improved on its start (the starts are far from any optimum).
  foreach(i RANGE ${last_index})
    list(GET first ${i} start)
    list(GET previous ${i} end)
    if(NOT end LESS start)
      message(FATAL_ERROR "member ${i} never improved: ${start} -> ${end}")
    endif()
  endforeach()
  # Budget: the four starting evaluations plus at most 150 per call.
  if(NOT out MATCHES "evaluations: ([0-9]+)\n")
    message(FATAL_ERROR "no evaluation count")
  endif()
  math(EXPR limit "${members} + ${members} * (${nrounds} - 1) * 150")
  if(CMAKE_MATCH_1 GREATER limit OR CMAKE_MATCH_1 LESS 1)
    message(FATAL_ERROR "evaluations ${CMAKE_MATCH_1} outside 1..${limit}")
  endif()

else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
