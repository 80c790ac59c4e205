# Installation: the two programs, and the local-search library with its
# headers, a CMake package and a pkg-config file, so that another project
# can do
#   find_package(cmaes_ls REQUIRED)
#   target_link_libraries(app PRIVATE cmaes_ls::cmaes_ls)
# or, from a Makefile, pkg-config --cflags --libs cmaes_ls.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ee_ml cmaes_test RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

set(_cmaes_ls_source ${PROJECT_SOURCE_DIR}/src_cmaes)
set(_cmaes_ls_binary ${PROJECT_BINARY_DIR}/src_cmaes)
set(CMAES_LS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cmaes_ls)

# crmath, the correctly rounded functions the library computes with, goes
# along as a second archive.
install(TARGETS cmaes_ls crmath EXPORT cmaes_lsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT cmaes_ls)
# The public headers, under their prefix (cmaes.h is the entry point, and
# crmath.h gives objectives the correctly rounded functions); the internal
# headers in the part folders (search/, linalg/, io/, box/) stay out.
set(CMAES_LS_HEADERS cmaes.h cmaescb.h minimize.h newmat_setup.h newutil.h random.h spread_history.h)
list(TRANSFORM CMAES_LS_HEADERS PREPEND ${_cmaes_ls_source}/)
install(FILES ${CMAES_LS_HEADERS} ${PROJECT_SOURCE_DIR}/crmath/crmath.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cmaes_ls COMPONENT cmaes_ls)
# spread_history.h is the deprecated spelling of an internal header, kept
# for the 1.x releases: the header it forwards to goes along until 2.0.
install(FILES ${_cmaes_ls_source}/box/spread_history.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cmaes_ls/box COMPONENT cmaes_ls)
install(EXPORT cmaes_lsTargets NAMESPACE cmaes_ls::
  DESTINATION ${CMAES_LS_CMAKE_DIR} COMPONENT cmaes_ls)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cmaes_lsConfig.cmake.in
  ${_cmaes_ls_binary}/cmaes_lsConfig.cmake
  INSTALL_DESTINATION ${CMAES_LS_CMAKE_DIR})
write_basic_package_version_file(${_cmaes_ls_binary}/cmaes_lsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
# The exported target links Newmat::newmat, so the package carries the find
# module that recreates it in the consuming project.
install(FILES
  ${_cmaes_ls_binary}/cmaes_lsConfig.cmake
  ${_cmaes_ls_binary}/cmaes_lsConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/FindNewmat.cmake
  ${PROJECT_SOURCE_DIR}/cmake/FindMPFR.cmake
  DESTINATION ${CMAES_LS_CMAKE_DIR} COMPONENT cmaes_ls)

# The pkg-config file finds its prefix relative to itself, so the installed
# tree can be moved. Newmat has no pkg-config file of its own: its flags are
# written out here.
file(RELATIVE_PATH CMAES_LS_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" CMAES_LS_PC_TO_PREFIX "${CMAES_LS_PC_TO_PREFIX}")
# newmat's compile definitions, as FindNewmat gives them to its target.
set(CMAES_LS_PC_CFLAGS "")
foreach(_definition IN LISTS NEWMAT_DEFINITIONS)
  string(APPEND CMAES_LS_PC_CFLAGS " -D${_definition}")
endforeach()
if(NOT NEWMAT_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  string(APPEND CMAES_LS_PC_CFLAGS " -I${NEWMAT_INCLUDE_DIR}")
endif()
set(CMAES_LS_PC_LIBS "")
get_filename_component(_newmat_libdir ${NEWMAT_LIBRARY} DIRECTORY)
if(NOT _newmat_libdir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  string(APPEND CMAES_LS_PC_LIBS " -L${_newmat_libdir}")
endif()
string(APPEND CMAES_LS_PC_LIBS " -lnewmat -lcrmath")
foreach(_lib ${MPFR_LIBRARY} ${GMP_LIBRARY})
  get_filename_component(_libdir ${_lib} DIRECTORY)
  if(NOT _libdir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    string(APPEND CMAES_LS_PC_LIBS " -L${_libdir}")
  endif()
endforeach()
string(APPEND CMAES_LS_PC_LIBS " -lmpfr -lgmp -pthread")
if(EVO_SANITIZE)
  string(REPLACE ";" " " _sanitizer_link "${EVO_SANITIZER_LINK_FLAGS}")
  string(APPEND CMAES_LS_PC_LIBS " ${_sanitizer_link}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/cmaes_ls.pc.in ${_cmaes_ls_binary}/cmaes_ls.pc @ONLY)
install(FILES ${_cmaes_ls_binary}/cmaes_ls.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT cmaes_ls)
