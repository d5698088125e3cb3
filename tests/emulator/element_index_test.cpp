// The element index against a plain map, over the way the host uses it: numbers made one after
// the other in long runs, runs deleted whole (a segment) and numbers put again in place.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "model/element_index.h"
#include "model/model.h"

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

// A loaded drawing: its numbers reserved as one run, put in order (a gap where a preview's
// elements were numbered), then edited as a session edits it: numbers past the run added,
// numbers in it put again elsewhere and erased, and the index emptied.
TEST(ElementIndex, RunOfALoadedDrawing)
{
    model::ElementIndex index;
    index.ReserveRun(10000001, 10020000, 19000);
    std::map<int, size_t> expected;
    for (int id = 10000001; id <= 10020000; ++id) {
        if (id > 10005000 && id <= 10006000)
            continue;
        index.Put(id, SegmentAt(id % 11), static_cast<size_t>(id % 11));
        expected[id] = static_cast<size_t>(id % 11);
    }
    ExpectSame(index, expected, 10020000);
    for (int id = 10020001; id <= 10021000; ++id) {
        index.Put(id, SegmentAt(3), 3);
        expected[id] = 3;
    }
    for (int id = 10000001; id <= 10021000; id += 7) {
        index.Erase(id);
        expected.erase(id);
    }
    index.Put(10000002, SegmentAt(999), 999);
    expected[10000002] = 999;
    index.Erase(10005500); // never put
    ExpectSame(index, expected, 10021000);
    for (auto& [id, place] : expected)
        index.Erase(id);
    expected.clear();
    ExpectSame(index, expected, 10021000);
    index.Put(10000003, SegmentAt(1), 1);
    expected[10000003] = 1;
    ExpectSame(index, expected, 10000010);
    index.Clear();
    expected.clear();
    ExpectSame(index, expected, 10021000);
}

// A big drawing put at once, on several threads: three segments numbered in one run with a gap,
// a fourth numbered past the run, each element found where it is.
TEST(ElementIndex, PutAllOfABigDrawing)
{
    std::vector<model::Segment> segments(4);
    int next = 10000001;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (s == 3)
            next += 5000000;
        segments[s].elements.resize(s == 3 ? 1000 : 250000);
        for (model::Element& element : segments[s].elements)
            element.id = next++;
        next += 100; // a preview's numbers
    }
    std::vector<model::Segment*> all;
    for (model::Segment& segment : segments)
        all.push_back(&segment);
    model::ElementIndex index;
    index.ReserveRun(10000001, segments[2].elements.back().id, 751000);
    index.PutAll(all);
    for (model::Segment& segment : segments) {
        for (size_t i = 0; i < segment.elements.size(); ++i) {
            const model::ElementRef* ref = index.Find(segment.elements[i].id);
            ASSERT_NE(ref, nullptr) << segment.elements[i].id;
            ASSERT_EQ(ref->segment, &segment);
            ASSERT_EQ(ref->index, i);
        }
    }
    EXPECT_EQ(index.Find(segments[0].elements.back().id + 1), nullptr);
    EXPECT_EQ(index.Find(segments[3].elements.back().id + 1), nullptr);
    for (model::Segment& segment : segments)
        for (const model::Element& element : segment.elements)
            index.Erase(element.id);
    EXPECT_TRUE(index.Empty());
}

// Numbers too sparse for a run, or a run asked of an index that holds elements, go to the table.
TEST(ElementIndex, RunRefusedWhereItDoesNotFit)
{
    model::ElementIndex sparse;
    sparse.ReserveRun(10000001, 12000000, 100);
    std::map<int, size_t> expected;
    for (int id = 10000001; id <= 12000000; id += 20000) {
        sparse.Put(id, SegmentAt(5), 5);
        expected[id] = 5;
    }
    for (const auto& [id, place] : expected)
        ASSERT_NE(sparse.Find(id), nullptr) << id;
    EXPECT_EQ(sparse.Find(10000002), nullptr);

    model::ElementIndex held;
    held.Put(10000005, SegmentAt(2), 2);
    held.ReserveRun(10000001, 10000100, 100);
    expected = {{10000005, 2}};
    for (int id = 10000010; id <= 10000100; ++id) {
        held.Put(id, SegmentAt(4), 4);
        expected[id] = 4;
    }
    ExpectSame(held, expected, 10000100);
}

} // namespace
