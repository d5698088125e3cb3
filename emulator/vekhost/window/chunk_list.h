// A list of plain values kept in chunks of a fixed size. It grows without moving what it holds,
// so that a list of millions of shapes writes its memory once and allocates once a chunk: a
// vector copies all it holds each time it grows, and under wine every copy is fresh memory that
// costs a page fault a page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class ChunkList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    // The first chunk is small, so that a short list (a preview's) takes little memory.
    static constexpr size_t kFirst = 1024;
    static constexpr size_t kChunk = 32768;

    void push_back(const T& value)
    {
        if (next_ == end_) {
            const size_t n = chunks_.empty() ? kFirst : kChunk;
            chunks_.emplace_back(static_cast<T*>(::operator new(n * sizeof(T))));
            next_ = chunks_.back().get();
            end_ = next_ + n;
        }
        ::new (static_cast<void*>(next_++)) T(value);
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Calls f(value, index) on each value in order.
    template <typename F>
    void ForEach(F f)
    {
        for (size_t c = 0, i = 0; c < chunks_.size(); ++c) {
            T* chunk = chunks_[c].get();
            const size_t n = std::min(c == 0 ? kFirst : kChunk, size_ - i);
            for (size_t k = 0; k < n; ++k, ++i) f(chunk[k], i);
        }
    }
    template <typename F>
    void ForEach(F f) const
    {
        for (size_t c = 0, i = 0; c < chunks_.size(); ++c) {
            const T* chunk = chunks_[c].get();
            const size_t n = std::min(c == 0 ? kFirst : kChunk, size_ - i);
            for (size_t k = 0; k < n; ++k, ++i) f(chunk[k], i);
        }
    }
    const T& operator[](size_t i) const { return const_cast<ChunkList*>(this)->At(i); }

private:
    struct Free {
        void operator()(T* chunk) const { ::operator delete(chunk); }
    };
    T& At(size_t i)
    {
        return i < kFirst ? chunks_[0].get()[i] : chunks_[1 + (i - kFirst) / kChunk].get()[(i - kFirst) % kChunk];
    }
    std::vector<std::unique_ptr<T, Free>> chunks_;
    size_t size_ = 0;
    T* next_ = nullptr; // where the next value goes in the last chunk
    T* end_ = nullptr;
};
