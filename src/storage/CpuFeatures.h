// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of the processor's optional instructions the picture codecs use: those it has,
// checked once when the program runs (the build assumes only the baseline processor).
// With QUILLARY_BASELINE_CPU set in the environment they use none, so that the portable
// code is tested on any machine.

// Where the compiler can build single functions for other processors (x86-64 with GCC or
// Clang): the only place the faster paths exist.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLARY_CPU_DISPATCH 1
#include <immintrin.h>
#endif

namespace quillary {

struct CpuFeatures {
    bool avx2 = false;
    bool ssse3Popcnt = false; // SSSE3 and POPCNT together

    static const CpuFeatures& Get();
};

} // namespace quillary
