// The eigensolver's loops for AVX2 (4 doubles per vector); see detail/symeig_kernels_body.h.
#define SYMEIG_LANES 4
#define SYMEIG_KERNELS_NAME symeigKernelsAvx2
#include "linalg/symeig_kernels_body.h"
