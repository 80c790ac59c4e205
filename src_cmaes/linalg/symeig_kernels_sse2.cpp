// The eigensolver's loops for SSE2 (2 doubles per vector); see detail/symeig_kernels_body.h.
#define SYMEIG_LANES 2
#define SYMEIG_KERNELS_NAME symeigKernelsSse2
#include "linalg/symeig_kernels_body.h"
