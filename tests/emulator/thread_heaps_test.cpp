// The host's operator new and delete on its private heaps: blocks freed by other threads than
// the ones that made them, alignment, and the failures of a size no heap can give.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each thread fills strings of every size with its own number, then the threads swap halves
// and free the other's, checking the bytes: a block freed into another heap than its own, or
// handed out twice, shows as a crash or as a foreign byte.
TEST(ThreadHeaps, BlocksMadeAndFreedOnManyThreadsAtOnceKeepTheirBytes)
{
    constexpr int kThreads = 12;
    constexpr int kBlocks = 20000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kBlocks; ++i)
                made[t].emplace_back(static_cast<size_t>(i % 700 + 1), static_cast<char>('a' + t));
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, &wrong, t] {
            std::vector<std::string>& other = made[(t + 1) % kThreads];
            const char expected = static_cast<char>('a' + (t + 1) % kThreads);
            for (size_t i = t % 2; i < other.size(); i += 2) {
                wrong[t] += other[i].find_first_not_of(expected) != std::string::npos;
                std::string().swap(other[i]);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(ThreadHeaps, BlocksAreAlignedAsAsked)
{
    for (size_t size : {1u, 8u, 24u, 100u, 4096u, 1u << 20}) {
        std::unique_ptr<char[]> plain(new char[size]);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain.get()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << size;
    }
    struct alignas(64) Line {
        char bytes[64];
    };
    std::vector<std::unique_ptr<Line>> lines;
    for (int i = 0; i < 100; ++i) {
        lines.push_back(std::make_unique<Line>());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines.back().get()) % 64, 0u);
    }
}

TEST(ThreadHeaps, ASizeNoHeapCanGiveFailsAsTheLanguageSays)
{
    // Read at run time, so that the compiler does not refuse the sizes itself.
    volatile size_t huge = SIZE_MAX - 8;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
    void* zero = ::operator new(0);
    EXPECT_NE(zero, nullptr);
    ::operator delete(zero);
    ::operator delete(nullptr);
}

} // namespace
