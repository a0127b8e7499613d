// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrderedPipeline.h"

#include <algorithm>

#include <cerrno>

#include <sched.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quillary {

int OrderedPipeline::WorkerThreads(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : int(std::thread::hardware_concurrency());
    return count < 64 ? 0 : std::clamp(count / 64, 1, std::clamp(cores, 1, 8));
}

void OrderedPipeline::GiveWayToConsumer() {
#ifdef __linux__
    // A little less priority for this thread alone (Linux keeps a niceness per thread).
    const auto self = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(now + 5, 19));
#endif
}

} // namespace quillary
