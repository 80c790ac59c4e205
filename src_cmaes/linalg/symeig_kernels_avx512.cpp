// The eigensolver's loops for AVX-512 (8 doubles per vector); see detail/symeig_kernels_body.h.
#define SYMEIG_LANES 8
#define SYMEIG_KERNELS_NAME symeigKernelsAvx512
#include "linalg/symeig_kernels_body.h"
