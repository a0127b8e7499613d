// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quillary {

// Makes items 0..count-1 on worker threads and hands each, in order, to one consumer on the
// calling thread. Writing many small files into one folder is the use: compressing a
// picture runs on every core, while creating files in the same folder cannot (the kernel
// takes the folder's lock for each), and threads competing for it only spin.
//
// Item is a slot reused from item to item (its buffers stay allocated); at most `window`
// items are made ahead of the consumer. make(i, item) fills a slot on a worker and returns
// whether it could (the item may say why not); make must not throw. consume(i, item, made)
// takes every item in order on the calling thread, made or not, and returns false to stop:
// a failure to make is the consumer's to report. Run returns the index of the item whose
// consume returned false, or -1 when all were consumed. Items after that one may have been
// made but are never consumed.
class OrderedPipeline {
public:
    // Worker threads for count items: every core this process may run on (at most 8),
    // none for small counts, where starting threads costs more than it saves.
    static int WorkerThreads(int count);

    template <typename Item, typename Make, typename Consume>
    static int Run(int count, int workers, Make make, Consume consume, int window = 64);

private:
    // Makes the calling thread (a worker) give way to the consumer when they share a core.
    // The consumer is the one step that cannot be spread over the cores: stalled behind
    // workers it took half as long again; workers wait on it in any case.
    static void GiveWayToConsumer();
};

template <typename Item, typename Make, typename Consume>
int OrderedPipeline::Run(int count, int workers, Make make, Consume consume, int window) {
    if (workers <= 0) {
        Item item;
        for (int i = 0; i < count; ++i)
            if (!consume(i, item, make(i, item)))
                return i;
        return -1;
    }
    struct Slot {
        Item item;
        bool ready = false, made = false;
    };
    std::vector<Slot> ring(static_cast<size_t>(window));
    std::mutex mutex;
    std::condition_variable madeOne, consumedOne;
    int next = 0;     // the next index a worker takes
    int consumed = 0; // items the consumer is done with
    bool stop = false;
    // Who is asleep, so that nobody is woken for nothing: a wake-up is a system call and a
    // switch of threads, and there is one to make per item.
    int consumerWaitsFor = -1; // the item the consumer sleeps on
    int workersWaiting = 0;    // workers asleep until slots are free
    // A worker that finds no free slot sleeps until `batch` are free, and the consumer
    // wakes the workers every `batch` items (and before it sleeps itself): when writing
    // is the slower part, workers do not wake for every item.
    const int batch = std::max(1, window / 8);

    auto work = [&] {
        GiveWayToConsumer();
        std::unique_lock lock(mutex);
        while (!stop && next < count) {
            const int i = next++;
            // Slot i is free once item i - window has been consumed.
            if (!(i - consumed < window)) {
                ++workersWaiting;
                consumedOne.wait(lock, [&] { return stop || i - consumed <= window - batch; });
                --workersWaiting;
            }
            if (stop)
                return;
            Slot& slot = ring[static_cast<size_t>(i % window)];
            lock.unlock();
            const bool made = make(i, slot.item);
            lock.lock();
            slot.made = made;
            slot.ready = true;
            if (consumerWaitsFor == i)
                madeOne.notify_one();
        }
    };
    int failed = -1;
    {
        std::vector<std::jthread> threads;
        threads.reserve(static_cast<size_t>(workers));
        for (int t = 0; t < workers; ++t)
            threads.emplace_back(work);
        for (int i = 0; i < count; ++i) {
            Slot& slot = ring[static_cast<size_t>(i % window)];
            std::unique_lock lock(mutex);
            if (!slot.ready) {
                if (workersWaiting > 0)
                    consumedOne.notify_all(); // the item may be one of theirs
                consumerWaitsFor = i;
                madeOne.wait(lock, [&] { return slot.ready; });
                consumerWaitsFor = -1;
            }
            lock.unlock();
            const bool ok = consume(i, slot.item, slot.made);
            lock.lock();
            slot.ready = false;
            if (!ok) {
                failed = i;
                stop = true;
            }
            ++consumed;
            if ((workersWaiting > 0 && consumed % batch == 0) || !ok)
                consumedOne.notify_all();
            if (!ok)
                break;
        }
    }
    return failed;
}

} // namespace quillary
