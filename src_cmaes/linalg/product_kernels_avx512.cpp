// The run's matrix products for AVX-512 (8 doubles per vector); see detail/product_kernels_body.h.
#define PRODUCT_LANES 8
#define PRODUCT_KERNELS_NAME productKernelsAvx512
#include "linalg/product_kernels_body.h"
