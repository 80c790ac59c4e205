// The run's matrix products for SSE2 (2 doubles per vector); see detail/product_kernels_body.h.
#define PRODUCT_LANES 2
#define PRODUCT_KERNELS_NAME productKernelsSse2
#include "linalg/product_kernels_body.h"
