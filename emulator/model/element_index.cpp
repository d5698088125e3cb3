/*
 * Keeps, for each element number, the segment and position where the element is, in two stores: a
 * plain array for one dense run of numbers and a hash table for the rest. ReserveRun sets up the
 * array on an empty index, and from then on RunSlot decides which store a number belongs to. Put,
 * Find and Erase ask it first, so a number inside the run is never looked for in the table. The
 * table probes linearly from Home, doubles when more than three quarters full, and closes gaps on
 * erasing instead of leaving markers. Pointers from Find go stale when the index is changed.
 */
#include "model/element_index.h"

#include <utility>

#include "model/model.h"
#include "model/segment_groups.h"

namespace model {
namespace {

// Must be a power of two: sizes grow from it by doubling, and the probing wraps with size - 1 as a
// mask.
constexpr size_t kFewestSlots = 16;
// A table of more slots than this is let go when it is emptied.
constexpr size_t kKeptSlots = 4096;
// PutAll gives each thread this many elements at least.
constexpr size_t kFewestPerThread = 1 << 18;

// Whether a table of that many slots holds count elements at three quarters full at most.
bool Fits(size_t count, size_t slots)
{
    // With 16 slots, 12 elements fit (48 <= 48) and 13 do not (52 > 48). With no slots, even one
    // element does not fit, which makes the first Put allocate the table.
    return count * 4 <= slots * 3;
}

} // namespace

// The top bits of the product are the slot: for 16 slots shift_ is 60, leaving four bits, 0 to 15.
// Needs an allocated table, as a shift by the initial 64 is undefined.
size_t ElementIndex::Home(int id) const
{
    // Fibonacci hashing: numbers made one after the other spread over the whole table.
    return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> shift_);
}

// Only ever grows. For 100 elements 128 slots are too few (400 > 384), so the table gets 256.
void ElementIndex::Reserve(size_t count)
{
    size_t slots = slots_.empty() ? kFewestSlots : slots_.size();
    while (!Fits(count, slots))
        slots *= 2;
    if (slots != slots_.size())
        Rehash(slots);
}

void ElementIndex::ReserveRun(int first, int last, size_t count)
{
    const long long span = static_cast<long long>(last) - first + 1;
    // Numbers 101 to 110 span 10 slots: 5 elements get the array, 4 get the table, since 10 > 8.
    if (!Empty() || count == 0 || span < 1 || static_cast<unsigned long long>(span) > count * 2) {
        Reserve(count);
        return;
    }
    run_.assign(static_cast<size_t>(span), ElementRef{});
    runFirst_ = first;
}

ElementRef* ElementIndex::RunSlot(int id)
{
    return const_cast<ElementRef*>(static_cast<const ElementIndex*>(this)->RunSlot(id));
}

const ElementRef* ElementIndex::RunSlot(int id) const
{
    // Subtracted in 64 bits, so that numbers far apart cannot overflow int.
    const long long at = static_cast<long long>(id) - runFirst_;
    return at >= 0 && static_cast<unsigned long long>(at) < run_.size() ? &run_[static_cast<size_t>(at)] : nullptr;
}

void ElementIndex::Clear()
{
    if (slots_.size() > kKeptSlots || run_.size() > kKeptSlots) {
        *this = ElementIndex();
        return;
    }
    // Small blocks are kept for reuse, and a store with nothing in it is already all free slots.
    // The run keeps its range too, so later numbers inside it still go to the array.
    if (size_ != 0)
        slots_.assign(slots_.size(), ElementRef{});
    if (runSize_ != 0)
        run_.assign(run_.size(), ElementRef{});
    size_ = 0;
    runSize_ = 0;
}

void ElementIndex::Rehash(size_t slots)
{
    std::vector<ElementRef> old = std::move(slots_);
    slots_.assign(slots, ElementRef{});
    // shift_ becomes 64 less the power of two, 60 for 16 slots. It must be set before the loop
    // below, which calls Home for the new size.
    shift_ = 64;
    for (size_t n = slots; n > 1; n >>= 1)
        --shift_;
    const size_t mask = slots - 1;
    for (const ElementRef& ref : old) {
        if (ref.id == 0)
            continue;
        size_t at = Home(ref.id);
        // The old numbers are all different, so a free slot is all that needs to be found; size_
        // stays as it is.
        while (slots_[at].id != 0)
            at = (at + 1) & mask;
        slots_[at] = ref;
    }
}

void ElementIndex::Put(int id, Segment* segment, size_t index)
{
    if (ElementRef* slot = RunSlot(id)) {
        if (slot->id == 0)
            ++runSize_;
        *slot = ElementRef{segment, static_cast<uint32_t>(index), id};
        return;
    }
    // Room is asked for before the search, even if the number turns out to be there already. This
    // keeps a free slot in the table, without which the probing might not end.
    if (!Fits(size_ + 1, slots_.size()))
        Reserve(size_ + 1);
    const size_t mask = slots_.size() - 1;
    size_t at = Home(id);
    while (slots_[at].id != 0 && slots_[at].id != id)
        at = (at + 1) & mask;
    if (slots_[at].id == 0)
        ++size_;
    slots_[at] = ElementRef{segment, static_cast<uint32_t>(index), id};
}

void ElementIndex::PutAll(const std::vector<Segment*>& segments)
{
    // Each group of segments fills the run's slots of its own numbers; what lies outside the run
    // is put afterwards, in the segments' order.
    const std::vector<SegmentGroup> groups =
        run_.empty() ? std::vector<SegmentGroup>{{0, segments.size()}} : GroupSegments(segments, kFewestPerThread);
    struct Filled {
        size_t count = 0;
        std::vector<std::pair<Segment*, size_t>> outside;
    };
    // Each group counts and collects in its own entry, so the threads share neither runSize_ nor
    // the table. Their writes to the run hit different slots because the numbers are unique.
    std::vector<Filled> filled(groups.size());
    ForEachGroup(groups.size(), [&](size_t g) {
        for (size_t s = groups[g].begin; s < groups[g].end; ++s) {
            Segment* segment = segments[s];
            for (size_t i = 0; i < segment->elements.size(); ++i) {
                const int id = segment->elements[i].id;
                ElementRef* slot = id != 0 ? RunSlot(id) : nullptr;
                if (!slot) {
                    filled[g].outside.emplace_back(segment, i);
                    continue;
                }
                if (slot->id == 0)
                    ++filled[g].count;
                *slot = ElementRef{segment, static_cast<uint32_t>(i), id};
            }
        }
    });
    for (const Filled& group : filled) {
        runSize_ += group.count;
        for (const auto& [segment, i] : group.outside)
            Put(segment->elements[i].id, segment, i);
    }
}

const ElementRef* ElementIndex::Find(int id) const
{
    if (id == 0)
        return nullptr;
    // Inside the run the slot alone decides: it holds this number or is free.
    if (const ElementRef* slot = RunSlot(id))
        return slot->id == id ? slot : nullptr;
    if (size_ == 0)
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t at = Home(id);; at = (at + 1) & mask) {
        if (slots_[at].id == id)
            return &slots_[at];
        if (slots_[at].id == 0)
            return nullptr;
    }
}

void ElementIndex::Erase(int id)
{
    if (id == 0)
        return;
    if (ElementRef* slot = RunSlot(id)) {
        if (slot->id == id) {
            *slot = ElementRef{};
            --runSize_;
        }
        return;
    }
    if (size_ == 0)
        return;
    const size_t mask = slots_.size() - 1;
    size_t at = Home(id);
    while (slots_[at].id != id) {
        if (slots_[at].id == 0)
            return;
        at = (at + 1) & mask;
    }
    // Moves back every later element of the run that may sit in the freed slot, so that no
    // search stops at a gap before its element.
    for (size_t next = (at + 1) & mask; slots_[next].id != 0; next = (next + 1) & mask) {
        const size_t home = Home(slots_[next].id);
        // An element stays if its home lies after the gap and up to its own slot, going round the
        // end. With the gap at 14 and the element at 1, home 15 stays, while home 14 moves back.
        const bool between = at <= next ? (at < home && home <= next) : (at < home || home <= next);
        if (!between) {
            slots_[at] = slots_[next];
            at = next;
        }
    }
    slots_[at] = ElementRef{};
    --size_;
}

} // namespace model
