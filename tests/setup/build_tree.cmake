# Fails when a build directory no longer builds its tests: CTest would go
# on running the test programs last built there, against old code (an
# install configured with -DBUILD_TESTING=OFF into the tests' build, say).
#   cmake -DBUILD_TREE=<build directory> -P build_tree.cmake
file(STRINGS ${BUILD_TREE}/CMakeCache.txt cache REGEX "^(BUILD_TESTING|EVO_BUILD_TESTS):BOOL=")
foreach(option BUILD_TESTING EVO_BUILD_TESTS)
  if(NOT cache MATCHES "(^|;)${option}:BOOL=(ON|TRUE|YES|1)(;|$)")
    message(FATAL_ERROR "${BUILD_TREE} is configured without ${option}: its tests are no "
      "longer rebuilt, and CTest runs old test programs. Configure it with -D${option}=ON "
      "(./scripts/setup.sh does), and install from a build directory of its own.")
  endif()
endforeach()
message("${BUILD_TREE} builds its tests")
