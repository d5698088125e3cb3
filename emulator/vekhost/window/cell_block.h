// Room for the lists of the cells of a read: one block for a kind of list, handed out to the
// lists in the sizes the read counted, so that a read of millions of shapes allocates once for a
// kind of list rather than once a cell (wine's heap is slow at many allocations, and serialises
// them across threads). A list that grows later takes its new room from the heap. The block is
// freed with the last list that refers to it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

class CellBlock {
public:
    CellBlock() = default;
    CellBlock(const CellBlock&) = delete;
    CellBlock& operator=(const CellBlock&) = delete;
    ~CellBlock() { ::operator delete(data_); }

    bool Reserved() const { return data_ != nullptr; }
    // Makes room of this many bytes (once), handed out by Carve in turn.
    void Reserve(size_t bytes)
    {
        if (data_ || bytes == 0) return;
        data_ = static_cast<char*>(::operator new(bytes));
        size_ = bytes;
    }
    // The next bytes of the room, or null when it has not that many left.
    void* Carve(size_t bytes)
    {
        if (!data_ || bytes > size_ - used_) return nullptr;
        void* room = data_ + used_;
        used_ += bytes;
        return room;
    }
    bool Holds(const void* p) const
    {
        const char* c = static_cast<const char*>(p);
        return data_ && c >= data_ && c < data_ + size_;
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
};

// The allocator of a cell's list: its room carved from the block while the block has some, else
// from the heap. Values are left unset when a list is sized (the read writes them afterwards).
template <typename T>
class CellAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    CellAllocator() = default;
    explicit CellAllocator(std::shared_ptr<CellBlock> block) : block_(std::move(block)) {}
    template <typename U>
    CellAllocator(const CellAllocator<U>& other) : block_(other.block_) {}

    T* allocate(size_t n)
    {
        if (block_)
            if (void* room = block_->Carve(n * sizeof(T))) return static_cast<T*>(room);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t)
    {
        if (!block_ || !block_->Holds(p)) ::operator delete(p);
    }
    template <typename U>
    void construct(U* p)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const CellAllocator& a, const CellAllocator& b) { return a.block_ == b.block_; }
    friend bool operator!=(const CellAllocator& a, const CellAllocator& b) { return a.block_ != b.block_; }

private:
    template <typename U>
    friend class CellAllocator;
    std::shared_ptr<CellBlock> block_;
};
