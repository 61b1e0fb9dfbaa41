/*
 * Runs a task over numbered bands on the calling thread and a fixed set of workers. run publishes
 * the task under the mutex and bumps a generation that wakes each worker; every thread, the caller
 * as thread 0, claims bands from a shared atomic counter until none remain, and run returns once
 * each worker reports done.
 */
#include "graphics/software/band_pool.h"

#include <algorithm>

namespace velorin {

CBandPool::CBandPool(int threads) {
    // Workers get indices 1 to count-1 and the caller is 0, so a count of 1 makes no workers.
    const int count = std::clamp(threads, 1, kMaxThreads);
    for (int thread = 1; thread < count; ++thread) workers_.emplace_back([this, thread] { work(thread); });
}

CBandPool::~CBandPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void CBandPool::run(int bands, const std::function<void(int, int)>& task) {
    if (bands <= 0) return;
    if (workers_.empty() || bands == 1) {
        for (int band = 0; band < bands; ++band) task(band, 0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        bands_ = bands;
        next_.store(0, std::memory_order_relaxed);
        busy_ = int(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    drain(0);
    std::unique_lock lock(mutex_);
    // Waiting for busy_ to reach zero keeps task, which the caller owns, alive until every worker
    // has left drain.
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void CBandPool::drain(int thread) {
    for (int band = next_.fetch_add(1, std::memory_order_relaxed); band < bands_;
         band = next_.fetch_add(1, std::memory_order_relaxed)) {
        (*task_)(band, thread);
    }
}

void CBandPool::work(int thread) {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // seen makes a worker take each generation once; a wake with no new generation sleeps
            // again.
            wake_.wait(lock, [this, seen] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        drain(thread);
        bool last;
        {
            std::lock_guard lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) done_.notify_one();
    }
}

void runBands(CBandPool* pool, int bands, const std::function<void(int, int)>& task) {
    if (pool) {
        pool->run(bands, task);
    } else {
        for (int band = 0; band < bands; ++band) task(band, 0);
    }
}

}  // namespace velorin
