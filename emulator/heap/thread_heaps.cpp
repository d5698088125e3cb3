// Every form of the global operator new and delete, on a few private Win32 heaps in place of the
// process heap. Under wine, threads that allocate at once wait for the process heap's one lock in
// turn (a parse on 8 threads spent most of its time there); here each thread allocates from the
// heap its number picks, so threads started together seldom share a lock. A block names its heap
// in the word before it, so that any thread, in any module that links this, frees it into the
// heap it came from. Blocks aligned beyond the heaps' 16 bytes go to the C runtime's aligned
// allocator, with deletes of their own.
#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace {

constexpr unsigned kHeaps = 16;
// Room before a block for its heap, keeping the heaps' 16-byte alignment.
constexpr std::size_t kHeader = 16;

std::atomic<HANDLE> g_heaps[kHeaps];

HANDLE HeapOfThread()
{
    // Thread numbers under Windows and wine step by four.
    std::atomic<HANDLE>& slot = g_heaps[(GetCurrentThreadId() >> 2) % kHeaps];
    HANDLE heap = slot.load(std::memory_order_acquire);
    if (heap)
        return heap;
    HANDLE made = HeapCreate(0, 0, 0);
    if (!made)
        return GetProcessHeap();
    if (slot.compare_exchange_strong(heap, made, std::memory_order_acq_rel))
        return made;
    HeapDestroy(made);
    return heap;
}

void* Allocate(std::size_t size) noexcept
{
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    HANDLE heap = HeapOfThread();
    auto* block = static_cast<char*>(HeapAlloc(heap, 0, size + kHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<HANDLE*>(block) = heap;
    return block + kHeader;
}

void Release(void* p) noexcept
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - kHeader;
    HeapFree(*reinterpret_cast<HANDLE*>(block), 0, block);
}

template <typename Get>
void* OrThrow(Get get)
{
    for (;;) {
        if (void* p = get())
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

template <typename Get>
void* OrNull(Get get) noexcept
{
    try {
        return OrThrow(get);
    } catch (...) {
        return nullptr;
    }
}

void* Plain(std::size_t size)
{
    return OrThrow([size] { return Allocate(size ? size : 1); });
}

void* Aligned(std::size_t size, std::align_val_t a)
{
    return OrThrow([=] { return _aligned_malloc(size ? size : 1, static_cast<std::size_t>(a)); });
}

} // namespace

void* operator new(std::size_t size) { return Plain(size); }
void* operator new[](std::size_t size) { return Plain(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return OrNull([size] { return Plain(size); }); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return OrNull([size] { return Plain(size); }); }
void* operator new(std::size_t size, std::align_val_t a) { return Aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return Aligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return Aligned(size, a); });
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return Aligned(size, a); });
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
