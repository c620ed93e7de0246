#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Work on a long history split in chunks, on up to eight threads, the caller's among them:
// each thread makes its own worker with `makeWorker()` (for what it keeps between chunks) and
// takes the next chunk not taken yet, `worker(chunk)`, until none is left or its worker gives
// false. Returns when every thread is done; what a worker threw is thrown here.
template <class MakeWorker> void inChunks(size_t chunks, const MakeWorker& makeWorker) {
    std::atomic<size_t> next{0};
    std::mutex troubleLock;
    std::exception_ptr trouble;
    const auto work = [&] {
        try {
            auto worker = makeWorker();
            for (size_t chunk = next++; chunk < chunks; chunk = next++)
                if (!worker(chunk)) break;
        } catch (...) {
            const std::scoped_lock lock(troubleLock);
            if (!trouble) trouble = std::current_exception();
        }
    };
    const size_t threads =
        std::min<size_t>({chunks, std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers, or none: the rest is done here
        }
    }
    work();
    helpers.clear();
    if (trouble) std::rethrow_exception(trouble);
}
