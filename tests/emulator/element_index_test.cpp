// The element index against a plain map, over the way the host uses it: numbers made one after
// the other in long runs, runs deleted whole (a segment) and numbers put again in place.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "model/element_index.h"

namespace {

model::Segment* SegmentAt(int n)
{
    return reinterpret_cast<model::Segment*>(static_cast<uintptr_t>(n) * 64);
}

void ExpectSame(const model::ElementIndex& index, const std::map<int, size_t>& expected, int last)
{
    for (int id = 10000001; id <= last + 3; ++id) {
        const model::ElementRef* ref = index.Find(id);
        auto it = expected.find(id);
        if (it == expected.end()) {
            ASSERT_EQ(ref, nullptr) << id;
        } else {
            ASSERT_NE(ref, nullptr) << id;
            EXPECT_EQ(ref->index, it->second) << id;
            EXPECT_EQ(ref->segment, SegmentAt(static_cast<int>(it->second))) << id;
        }
    }
    EXPECT_EQ(index.Empty(), expected.empty());
}

TEST(ElementIndex, FindsWhatWasPutAndNothingErased)
{
    std::mt19937 random(7);
    model::ElementIndex index;
    std::map<int, size_t> expected;
    int next = 10000001;
    for (int round = 0; round < 400; ++round) {
        const int run = static_cast<int>(random() % 300) + 1;
        const int first = next;
        for (int i = 0; i < run; ++i, ++next) {
            const size_t place = random() % 1000;
            index.Put(next, SegmentAt(static_cast<int>(place)), place);
            expected[next] = place;
        }
        if (random() % 3 == 0) { // a segment deleted: one earlier run, whole
            const int from = first - static_cast<int>(random() % 2000);
            for (int id = from; id < from + run; ++id) {
                index.Erase(id);
                expected.erase(id);
            }
        }
        if (random() % 5 == 0 && !expected.empty()) { // an element put again in another place
            const int id = expected.begin()->first;
            index.Put(id, SegmentAt(999), 999);
            expected[id] = 999;
        }
    }
    ExpectSame(index, expected, next);
    bool drop = true; // every other element erased
    for (auto it = expected.begin(); it != expected.end(); drop = !drop) {
        if (drop) {
            index.Erase(it->first);
            it = expected.erase(it);
        } else {
            ++it;
        }
    }
    ExpectSame(index, expected, next);
    index.Clear();
    expected.clear();
    ExpectSame(index, expected, next);
}

TEST(ElementIndex, ReservedHoldsTheCountAndEmptyFindsNothing)
{
    model::ElementIndex index;
    EXPECT_EQ(index.Find(10000001), nullptr);
    index.Erase(10000001);
    index.Reserve(100000);
    std::map<int, size_t> expected;
    for (int id = 10000001; id < 10100001; ++id) {
        index.Put(id, SegmentAt(id % 7), static_cast<size_t>(id % 7));
        expected[id] = static_cast<size_t>(id % 7);
    }
    ExpectSame(index, expected, 10100001);
}

} // namespace
