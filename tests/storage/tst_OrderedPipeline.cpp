// SPDX-License-Identifier: GPL-3.0-or-later
// Items made on worker threads reach the consumer on the calling thread in order, each
// slot holding its own item when consumed, and the first failure in order stops the run
// whatever the threads were doing.

#include "storage/OrderedPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using quillary::OrderedPipeline;

namespace {

struct Item {
    int made = -1;
    std::vector<int> buffer; // kept from item to item, as the users' buffers are
};

struct Outcome {
    int returned = 0;
    std::vector<int> consumed;   // indexes, in the order consume saw them
    std::vector<bool> madeFlags; // what consume was told
    bool contentsMatched = true; // each consumed slot held the item of its index
    bool consumedOnCaller = true;
};

// Runs the pipeline; make fails at failMake, consume at failConsume (-1: never). Makers
// sleep now and then so that items finish out of order.
Outcome RunCase(int count, int workers, int window, int failMake, int failConsume) {
    Outcome o;
    const std::thread::id caller = std::this_thread::get_id();
    o.returned = OrderedPipeline::Run<Item>(
        count, workers,
        [&](int i, Item& item) {
            if (i % 7 == 3)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            item.made = i;
            item.buffer.assign(size_t(i % 5 + 1), i);
            return i != failMake;
        },
        [&](int i, Item& item, bool made) {
            o.consumed.push_back(i);
            o.madeFlags.push_back(made);
            o.consumedOnCaller = o.consumedOnCaller && std::this_thread::get_id() == caller;
            if (made && (item.made != i || item.buffer != std::vector<int>(size_t(i % 5 + 1), i)))
                o.contentsMatched = false;
            return made && i != failConsume;
        },
        window);
    return o;
}

} // namespace

TEST(OrderedPipeline, ItemsArriveInOrderWhateverTheThreads) {
    const struct {
        int count, workers, window;
    } cases[] = {{0, 0, 64}, {0, 3, 64},  {1, 0, 64},   {1, 2, 64},  {500, 0, 64},
                 {500, 1, 1}, {500, 2, 3}, {500, 4, 64}, {500, 8, 7}, {3, 8, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.workers << " workers, window "
                                        << c.window);
        const Outcome o = RunCase(c.count, c.workers, c.window, -1, -1);
        EXPECT_EQ(o.returned, -1);
        std::vector<int> all(size_t(c.count));
        for (int i = 0; i < c.count; ++i)
            all[size_t(i)] = i;
        EXPECT_EQ(o.consumed, all);
        EXPECT_TRUE(o.contentsMatched);
        EXPECT_TRUE(o.consumedOnCaller);
    }
}

TEST(OrderedPipeline, TheFirstFailureInOrderStopsTheRun) {
    const struct {
        const char* name;
        int workers, failMake, failConsume, expected;
    } cases[] = {
        {"made badly, inline", 0, 137, -1, 137},
        {"made badly, on threads", 4, 137, -1, 137},
        {"consumed badly, on threads", 4, -1, 42, 42},
        {"the earlier of the two", 2, 300, 42, 42},
        {"made badly before consumed badly", 2, 41, 42, 41},
        {"the very first", 3, 0, -1, 0},
        {"the very last", 3, 499, -1, 499},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunCase(500, c.workers, 16, c.failMake, c.failConsume);
        EXPECT_EQ(o.returned, c.expected);
        ASSERT_EQ(o.consumed.size(), size_t(c.expected + 1)) << "nothing after the failure";
        EXPECT_EQ(o.consumed.back(), c.expected);
        EXPECT_EQ(o.madeFlags.back(), c.expected != c.failMake);
        EXPECT_TRUE(o.contentsMatched);
    }
}

// No more than the window is made ahead of the consumer: a slow consumer does not let the
// makers fill memory with every item.
TEST(OrderedPipeline, MakersWaitForTheConsumer) {
    std::atomic<int> made{0};
    int most = 0;
    const int returned = OrderedPipeline::Run<Item>(
        300, 4,
        [&](int, Item&) {
            ++made;
            return true;
        },
        [&](int i, Item&, bool) {
            most = std::max(most, made.load() - i);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return true;
        },
        8);
    EXPECT_EQ(returned, -1);
    EXPECT_EQ(made.load(), 300);
    EXPECT_LE(most, 8);
}

TEST(OrderedPipeline, NoThreadsForAFewItems) {
    EXPECT_EQ(OrderedPipeline::WorkerThreads(0), 0);
    EXPECT_EQ(OrderedPipeline::WorkerThreads(63), 0);
    EXPECT_GE(OrderedPipeline::WorkerThreads(100000), 1);
    EXPECT_LE(OrderedPipeline::WorkerThreads(100000), 8);
}

#ifdef __linux__
// The consumer (the thread that writes the files) must not wait behind the workers for a
// core: they run a little less favoured than it.
TEST(OrderedPipeline, WorkersGiveWayToTheConsumer) {
    auto niceness = [] {
        return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    };
    const int consumer = niceness();
    std::atomic<int> least{100};
    quillary::OrderedPipeline::Run<int>(
        8, 2,
        [&](int, int&) {
            int seen = least.load();
            while (niceness() < seen && !least.compare_exchange_weak(seen, niceness())) {
            }
            return true;
        },
        [&](int, int&, bool) {
            EXPECT_EQ(niceness(), consumer);
            return true;
        });
    // (At the lowest priority already, there is none lower to take.)
    EXPECT_EQ(least.load(), std::min(consumer + 5, 19));
}
#endif
