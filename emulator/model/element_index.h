// Element numbers to where the elements are: a flat table with open addressing, so that a drawing
// of millions of elements is indexed in one block instead of a heap block for each element. A
// drawing numbered in one run (a load) is held apart in a plain array by number: its elements are
// put one after the other into consecutive slots, without the search and the scattered writes of
// the table (which took most of the time of indexing a big drawing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

struct Segment;

struct ElementRef {
    Segment* segment = nullptr;
    uint32_t index = 0; // in the segment's elements
    int id = 0;         // 0: a free slot (element numbers start above it)
};

class ElementIndex {
public:
    // Room for count elements without growing.
    void Reserve(size_t count);
    // Room for count elements numbered from first to last, on an empty index: in the array when
    // the numbers are dense enough (the array never has more than twice the slots of elements),
    // else in the table.
    void ReserveRun(int first, int last, size_t count);
    // Sets where element id is, in place of where it was.
    void Put(int id, Segment* segment, size_t index);
    // Puts every element of the segments (numbers unique among them); the numbers of the run of a
    // big drawing on several threads at once, each its own segments.
    void PutAll(const std::vector<Segment*>& segments);
    const ElementRef* Find(int id) const;
    void Erase(int id);
    // Empties the table. A big one lets its block go, so that emptying costs about what was
    // held, not the most it ever held.
    void Clear();
    bool Empty() const { return size_ == 0 && runSize_ == 0; }

private:
    size_t Home(int id) const;
    void Rehash(size_t slots);
    // The array's slot of the number, or nullptr when the number is outside the run.
    ElementRef* RunSlot(int id);
    const ElementRef* RunSlot(int id) const;

    std::vector<ElementRef> slots_; // a power of two of them, at most three quarters in use
    size_t size_ = 0;
    int shift_ = 64;
    // The run: the slot of number runFirst_ + i is run_[i] (id 0 where none is).
    std::vector<ElementRef> run_;
    int runFirst_ = 0;
    size_t runSize_ = 0;
};

} // namespace model
