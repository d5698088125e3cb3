// The threads the drawing window's large reads take, and work shared out among them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// At most so many threads: more gained nothing under wine.
constexpr unsigned kMaxWorkThreads = 8;

// The threads a large read takes (the count is asked of the system once: under wine that takes
// tens of microseconds, a good part of a preview's read).
inline unsigned WorkThreads()
{
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkThreads);
    return threads;
}

// Calls work(0 .. count - 1), in up to `threads` threads (this one among them).
template <typename Work>
void InThreads(size_t count, unsigned threads, Work work)
{
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < std::min<size_t>(threads, count); ++k) helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers) helper.join();
}
