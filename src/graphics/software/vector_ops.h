#pragma once
// What the per-width lane operations (vector_ops_avx2.h, vector_ops_avx512.h) share: the
// intrinsics and the inlining attribute.
#include <immintrin.h>

#include <cstdint>

// The kernels pass vectors by value and their pieces must melt into the loop: called, they would
// pass them through memory.
#define VELORIN_VECTOR_INLINE [[gnu::always_inline]] inline
