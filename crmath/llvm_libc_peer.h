// LLVM's libc's correctly rounded functions under their namespaced names
// (llvm_libc_peer.cmake defines CRMATH_LLVM_LIBC_PREFIX where the package
// is installed), for the benchmark and the test that compare with it. Its
// C names stay the C library's.
#ifndef CRMATH_LLVM_LIBC_PEER_H
#define CRMATH_LLVM_LIBC_PEER_H

#ifdef CRMATH_LLVM_LIBC_PREFIX
namespace llvm_libc {

double exp(double x) __asm__(CRMATH_LLVM_LIBC_PREFIX "3expEd");
double log(double x) __asm__(CRMATH_LLVM_LIBC_PREFIX "3logEd");
double sin(double x) __asm__(CRMATH_LLVM_LIBC_PREFIX "3sinEd");
double cos(double x) __asm__(CRMATH_LLVM_LIBC_PREFIX "3cosEd");
void sincos(double x, double* s, double* c) __asm__(CRMATH_LLVM_LIBC_PREFIX "6sincosEdPdS0_");

}  // namespace llvm_libc
#endif

#endif
