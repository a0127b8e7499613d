// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrderedPipeline.h"

#include <algorithm>

#include <sched.h>

namespace quillary {

int OrderedPipeline::WorkerThreads(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : int(std::thread::hardware_concurrency());
    return count < 64 ? 0 : std::clamp(count / 64, 1, std::clamp(cores, 1, 8));
}

} // namespace quillary
