// Searches fill numbered result lists that are walked, emptied and released; figures are read as
// primitive records through the list entries.
#include <gtest/gtest.h>

#include <vector>

#include "model/host_drawing_api.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

int AcceptAll(int)
{
    return 1;
}

int AcceptNone(int)
{
    return 0;
}

// The argument is an element number, which VekElmGetType turns into a type; the comparison yields
// 1 to accept and 0 to refuse.
int AcceptCircles(int element)
{
    return VekElmGetType(element) == VEK_ELEMENT_CIRCLE;
}

// Reads a list through a handle of its own, from the head until a call returns non-zero, then
// closes the handle, which TearDown's count relies on. An empty list still opens with a positive
// handle and gives an empty vector. The check is EXPECT_GT because the ASSERT_ macros need a
// function that returns void.
std::vector<VekIdEntry> Walk(int list)
{
    std::vector<VekIdEntry> entries;
    int handle = VekIddOpenApIdData(list, 1);
    EXPECT_GT(handle, 0);
    VekIdEntry entry;
    for (int r = VekIddGetHeadApIdData(handle, &entry); r == 0;
         r = VekIddGetNextApIdData(handle, &entry))
        entries.push_back(entry);
    VekIddCloseApIdData(handle);
    return entries;
}

class ResultLists : public ::testing::Test {
protected:
    // Frame 1 gets two lines, a circle segment with attribute 5 and a type 2 comment segment;
    // frame 2 gets one rectangle. The tests count on these numbers and this order. The lists are
    // cleared so that no entries of an earlier test remain.
    void SetUp() override
    {
        Json d = EmptyDrawing();
        AddSegment(d, 1, 0, {Line(0, 0, 10, 0), Line(10, 0, 10, 5)});
        AddSegment(d, 1, 0, {Circle(5, 5, 2)}, {5});
        AddSegment(d, 1, 2, {Comment("note", 1, 1)});
        AddSegment(d, 2, 0, {Rectangle(0, 0, 100, 50)});
        OpenDrawing(folder.File(L"lists.pls"), d);
        VekIddClearSysIdData();
    }
    void TearDown() override { EXPECT_EQ(VekHostOpenResultListCount(), 0); }

    TestFolder folder;
};

TEST_F(ResultLists, SearchFillsTheListWithTheCurrentFramesMatchingSegments)
{
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 4), 0);
    std::vector<VekIdEntry> all = Walk(4);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(VekSgmGetType(all[0].segment), 0);
    EXPECT_EQ(VekSgmGetType(all[2].segment), 2);
    for (const VekIdEntry& e : all)
        EXPECT_EQ(e.tag, 1);

    // A second search replaces the content; the filter sees element numbers.
    ASSERT_EQ(VekSgmSearchSegment2(0, AcceptCircles, 4), 0);
    std::vector<VekIdEntry> circles = Walk(4);
    ASSERT_EQ(circles.size(), 1u);
    // Only the circle segment was given attribute 5, so this shows which of the two type 0
    // segments was found.
    EXPECT_EQ(VekSgmHasAttribute(circles[0].segment, 5), 1);
    EXPECT_EQ(VekSgmHasAttribute(circles[0].segment, 4), 0);

    VekEnvSetFrame(2);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 4), 0);
    std::vector<VekIdEntry> title = Walk(4);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].tag, 2);
}

TEST_F(ResultLists, SearchWithoutMatchEmptiesTheList)
{
    // Fills list 7 first; otherwise the empty walk below would prove nothing about the failed
    // search.
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 7), 0);
    EXPECT_EQ(VekSgmSearchSegment(0, AcceptNone, 7), -1);
    EXPECT_TRUE(Walk(7).empty());
    // AcceptAll would find matches, so the -1 here comes from the list number 64, not from the
    // filter.
    EXPECT_EQ(VekSgmSearchSegment(0, AcceptAll, 64), -1);
    EXPECT_EQ(VekIddOpenApIdData(-1, 1), -1);
}

TEST_F(ResultLists, InitAndClearEmptyLists)
{
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 1), 0);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 2), 0);
    int handle = VekIddOpenApIdData(1, 1);
    VekIdEntry entry;
    ASSERT_EQ(VekIddGetHeadApIdData(handle, &entry), 0);
    // Emptying the list leaves the handle open: the first close succeeds and only the second
    // fails. List 2 keeps its three entries until the clear below.
    EXPECT_EQ(VekIddInitApIdData(handle), 0);
    EXPECT_EQ(VekIddGetHeadApIdData(handle, &entry), -1);
    EXPECT_EQ(VekIddCloseApIdData(handle), 0);
    EXPECT_EQ(VekIddCloseApIdData(handle), -1);
    EXPECT_EQ(VekIddGetHeadApIdData(handle, &entry), -1);
    EXPECT_EQ(Walk(2).size(), 3u);

    VekIddClearSysIdData();
    EXPECT_TRUE(Walk(2).empty());
}

TEST_F(ResultLists, WalksPassOverSegmentsDeletedMeanwhile)
{
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 5), 0);
    std::vector<VekIdEntry> before = Walk(5);
    ASSERT_EQ(before.size(), 3u);
    int handle = VekIddOpenApIdData(5, 1);
    VekIdEntry entry;
    ASSERT_EQ(VekIddGetHeadApIdData(handle, &entry), 0);
    // The walk stands on this segment when it is deleted, and the one after it goes as well. The
    // next step must still keep its place and move on to the third entry.
    ASSERT_EQ(VekSgmDeleteSegment(entry.segment), 0);
    ASSERT_EQ(VekSgmDeleteSegment(before[1].segment), 0);
    ASSERT_EQ(VekIddGetNextApIdData(handle, &entry), 0);
    EXPECT_EQ(entry.segment, before[2].segment);
    EXPECT_EQ(VekIddGetNextApIdData(handle, &entry), -1);
    VekIddCloseApIdData(handle);
    EXPECT_EQ(Walk(5).size(), 1u);
}

TEST_F(ResultLists, ElementsAndFiguresOfAnEntry)
{
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    std::vector<VekIdEntry> entries = Walk(0);
    ASSERT_EQ(entries.size(), 3u);

    int lines = entries[0].segment;
    EXPECT_EQ(VekSgmGetElementCount(lines), 2);
    int first = VekSgmGetHeadElementId(lines);
    int second = VekElmGetNextElementId(first);
    EXPECT_EQ(VekElmGetType(first), VEK_ELEMENT_LINE);
    EXPECT_EQ(VekElmGetType(second), VEK_ELEMENT_LINE);
    EXPECT_EQ(VekElmGetNextElementId(second), -1);
    EXPECT_EQ(VekElmGetType(VekSgmGetHeadElementId(entries[2].segment)), VEK_ELEMENT_COMMENT);

    VekPrimitive records[4];
    int32_t ref[2] = {entries[0].tag, entries[0].segment};
    ASSERT_EQ(VekFigGetFigure2(ref, records, 4), 2);
    // Records follow element order: the second line runs from (10, 0) to (10, 5), so d[0] is its
    // start x, 10, and d[3] its end y, 5.
    EXPECT_EQ(records[1].type, VEK_PRIMITIVE_LINE);
    EXPECT_DOUBLE_EQ(records[1].d[0], 10.0);
    EXPECT_DOUBLE_EQ(records[1].d[3], 5.0);

    int32_t circle[2] = {entries[1].tag, entries[1].segment};
    ASSERT_EQ(VekFigGetFigure2(circle, records, 4), 1);
    EXPECT_EQ(records[0].type, VEK_PRIMITIVE_CIRCLE);
    EXPECT_DOUBLE_EQ(records[0].d[2], 2.0);

    // The words of a reference in the wrong order name nothing.
    int32_t swapped[2] = {entries[0].segment, entries[0].tag};
    EXPECT_EQ(VekFigGetFigure2(swapped, records, 4), -1);
    // A comment segment gives no primitives.
    int32_t comment[2] = {entries[2].tag, entries[2].segment};
    // Zero marks a valid reference without primitives, while -1 above marks a reference that names
    // nothing.
    EXPECT_EQ(VekFigGetFigure2(comment, records, 4), 0);
}

TEST_F(ResultLists, RectanglesAndPolylinesDecomposeIntoLines)
{
    VekEnvSetFrame(2);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    VekIdEntry entry = Walk(0).at(0);
    EXPECT_EQ(VekElmGetType(VekSgmGetHeadElementId(entry.segment)), VEK_ELEMENT_RECTANGLE);
    VekPrimitive records[8];
    int32_t ref[2] = {entry.tag, entry.segment};
    ASSERT_EQ(VekFigGetFigure2(ref, records, 8), 4);
    // bottom, right, top, left, each ending where the next starts
    EXPECT_DOUBLE_EQ(records[0].d[2], 100.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].type, VEK_PRIMITIVE_LINE);
        // The remainder closes the loop: the end of record 3 is compared with the start of record
        // 0.
        EXPECT_DOUBLE_EQ(records[i].d[2], records[(i + 1) % 4].d[0]);
        EXPECT_DOUBLE_EQ(records[i].d[3], records[(i + 1) % 4].d[1]);
    }
}

// Line i stands at x = i, so with room for 10000 of 10005 records the last one returned, index
// 9999, must have x 9999. The element count is not cut to the capacity.
TEST(LargeSegments, GiveAtMostTheCapacity)
{
    TestFolder folder;
    Json elements = Json::array();
    for (int i = 0; i < 10005; ++i)
        elements.push_back(Line(i, 0, i, 1));
    Json d = EmptyDrawing();
    AddSegment(d, 1, 0, elements);
    OpenDrawing(folder.File(L"large.pls"), d);
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    VekIdEntry entry = Walk(0).at(0);
    std::vector<VekPrimitive> records(10000);
    int32_t ref[2] = {entry.tag, entry.segment};
    ASSERT_EQ(VekFigGetFigure2(ref, records.data(), 10000), 10000);
    EXPECT_DOUBLE_EQ(records[9999].d[0], 9999.0);
    EXPECT_EQ(VekSgmGetElementCount(entry.segment), 10005);
}

// Frame 1 holds a segment without elements and frame 2 no segment at all. The filter judges
// elements, so even AcceptAll has nothing to accept and both searches return -1.
TEST(EmptyFrames, FindNothing)
{
    TestFolder folder;
    Json d = EmptyDrawing();
    AddSegment(d, 1, 0, Json::array());
    OpenDrawing(folder.File(L"empty.pls"), d);
    for (int frame : {1, 2}) {
        VekEnvSetFrame(frame);
        EXPECT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), -1) << "frame " << frame;
    }
}

} // namespace
