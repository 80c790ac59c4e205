// The run's matrix products for AVX2 (4 doubles per vector); see detail/product_kernels_body.h.
#define PRODUCT_LANES 4
#define PRODUCT_KERNELS_NAME productKernelsAvx2
#include "linalg/product_kernels_body.h"
