#pragma once
// A small pool of threads that the software renderer hands the bands of one picture to: run()
// returns once every band is drawn, the calling thread drawing its share. With one thread it runs
// everything on the caller and starts no thread at all.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velorin {

class CBandPool {
public:
    // threads counts the caller: threads - 1 workers are started. Held to 1 to kMaxThreads.
    explicit CBandPool(int threads);
    ~CBandPool();
    CBandPool(const CBandPool&) = delete;
    CBandPool& operator=(const CBandPool&) = delete;

    static constexpr int kMaxThreads = 16;

    int getThreads() const { return int(workers_.size()) + 1; }
    // Calls task(band, thread) once for each band in 0 to bands - 1; thread (0 to getThreads() - 1)
    // tells apart the threads, so a task can keep scratch memory per thread. Not reentrant.
    void run(int bands, const std::function<void(int band, int thread)>& task);

private:
    void work(int thread);
    void drain(int thread);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int, int)>* task_ = nullptr;
    int bands_ = 0;
    std::atomic<int> next_{0};
    int busy_ = 0;
    unsigned generation_ = 0;
    bool stopping_ = false;
};

// pool->run(bands, task), or every band on the calling thread (as thread 0) when pool is null.
void runBands(CBandPool* pool, int bands, const std::function<void(int band, int thread)>& task);

}  // namespace velorin
