# LLVM's libc (Debian's libllvmlibc-19-dev), correctly rounded too: the peer
# that the crmath benchmark times and a test compares bit for bit. Optional:
# without the package, CRMATH_LLVM_LIBC_FOUND is false and both say so.
#
# Its archive defines each function twice, under the C name (exp) and in
# its versioned namespace (__llvm_libc_19_1_7::exp). A copy of the archive
# keeps only the namespaced names global, so that linking it never replaces
# the C library's exp for the rest of the program; the callers reach the
# namespaced names through CRMATH_LLVM_LIBC_PREFIX, the namespace's mangled
# opening.
# Included by the benchmarks and by the tests: the search runs once.
get_property(_crmath_llvm_checked GLOBAL PROPERTY CRMATH_LLVM_LIBC_CHECKED)
if(_crmath_llvm_checked)
  unset(_crmath_llvm_checked)
  if(TARGET crmath_llvm_libc)
    set(CRMATH_LLVM_LIBC_FOUND TRUE)
  else()
    set(CRMATH_LLVM_LIBC_FOUND FALSE)
  endif()
  return()
endif()
unset(_crmath_llvm_checked)
set_property(GLOBAL PROPERTY CRMATH_LLVM_LIBC_CHECKED TRUE)
set(CRMATH_LLVM_LIBC_FOUND FALSE)
find_library(CRMATH_LLVM_LIBC_ARCHIVE NAMES libllvmlibc.a
  PATHS /usr/lib/llvm-19/lib /usr/lib/llvm-20/lib /usr/lib/llvm-18/lib NO_DEFAULT_PATH)
find_program(CRMATH_NM NAMES nm)
find_program(CRMATH_OBJCOPY NAMES objcopy)
if(CRMATH_LLVM_LIBC_ARCHIVE AND CRMATH_NM AND CRMATH_OBJCOPY)
  execute_process(COMMAND ${CRMATH_NM} -g --defined-only ${CRMATH_LLVM_LIBC_ARCHIVE}
    OUTPUT_VARIABLE _crmath_llvm_symbols ERROR_QUIET)
  # exp(double) in the namespace: _ZN<length><namespace>3expEd
  string(REGEX MATCH "_ZN[0-9]+__llvm_libc_[0-9_]+_3expEd" _crmath_llvm_exp "${_crmath_llvm_symbols}")
  unset(_crmath_llvm_symbols)
  if(_crmath_llvm_exp)
    string(REGEX REPLACE "3expEd$" "" CRMATH_LLVM_LIBC_PREFIX "${_crmath_llvm_exp}")
    set(_crmath_llvm_copy ${CMAKE_BINARY_DIR}/crmath_llvm_libc/libllvmlibc_namespaced.a)
    add_custom_command(OUTPUT ${_crmath_llvm_copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/crmath_llvm_libc
      COMMAND ${CRMATH_OBJCOPY} --wildcard "--keep-global-symbol=_ZN*__llvm_libc_*"
        ${CRMATH_LLVM_LIBC_ARCHIVE} ${_crmath_llvm_copy}
      DEPENDS ${CRMATH_LLVM_LIBC_ARCHIVE}
      COMMENT "LLVM's libc with its C names made local")
    add_custom_target(crmath_llvm_libc_copy DEPENDS ${_crmath_llvm_copy})
    add_library(crmath_llvm_libc STATIC IMPORTED GLOBAL)
    set_target_properties(crmath_llvm_libc PROPERTIES IMPORTED_LOCATION ${_crmath_llvm_copy}
      INTERFACE_COMPILE_DEFINITIONS "CRMATH_LLVM_LIBC_PREFIX=\"${CRMATH_LLVM_LIBC_PREFIX}\"")
    add_dependencies(crmath_llvm_libc crmath_llvm_libc_copy)
    set(CRMATH_LLVM_LIBC_FOUND TRUE)
    unset(_crmath_llvm_copy)
  endif()
  unset(_crmath_llvm_exp)
endif()
if(NOT CRMATH_LLVM_LIBC_FOUND)
  message(STATUS "LLVM's libc not found (libllvmlibc-19-dev): crmath's comparison with it is skipped")
endif()
