# This library's CMA-ES beside pagmo2's: ./build/bench/cmaes_vs_pagmo
# (Release build). pagmo2 is optional (Debian: libpagmo-dev); without it
# the program is built all the same and only says that it is missing.
add_executable(cmaes_vs_pagmo ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_vs_pagmo.cpp)
target_link_libraries(cmaes_vs_pagmo PRIVATE cmaes_ls)
find_package(Pagmo QUIET CONFIG)
if(Pagmo_FOUND)
  target_link_libraries(cmaes_vs_pagmo PRIVATE Pagmo::pagmo)
  target_compile_definitions(cmaes_vs_pagmo PRIVATE HAVE_PAGMO)
else()
  message(STATUS "pagmo2 not found: cmaes_vs_pagmo only reports that the comparison is skipped")
endif()
