// SPDX-License-Identifier: GPL-3.0-or-later
#include "CpuFeatures.h"

#include <cstdlib>

namespace quillary {

const CpuFeatures& CpuFeatures::Get() {
    static const CpuFeatures features = [] {
        CpuFeatures f;
        if (std::getenv("QUILLARY_BASELINE_CPU"))
            return f;
#if defined(QUILLARY_CPU_DISPATCH)
        __builtin_cpu_init(); // in case this runs before the library's own constructors
        f.avx2 = __builtin_cpu_supports("avx2");
        f.ssse3Popcnt = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif
        return f;
    }();
    return features;
}

} // namespace quillary
