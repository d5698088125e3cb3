// Paper classes, box conversion and rounding: pure arithmetic on records set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/measure.h"
#include "geometry/rescale.h"
#include "shell/batch_state.h"

namespace {

// The next double above v, so a case can pass a sheet bound by the smallest possible step.
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

void ExpectBox(const Box& box, double xmin, double ymin, double xmax, double ymax)
{
    EXPECT_DOUBLE_EQ(box.xmin, xmin);
    EXPECT_DOUBLE_EQ(box.ymin, ymin);
    EXPECT_DOUBLE_EQ(box.xmax, xmax);
    EXPECT_DOUBLE_EQ(box.ymax, ymax);
}

// Nothing of the empty box's ten million may reach drawing units.
void ExpectNoSentinel(const DrawingRecord& r)
{
    // The limit is a tenth of the empty box's magnitude, and a NaN fails as well because it never
    // compares less.
    for (const Box* b : {&r.figureBox, &r.titleBox, &r.unionBox})
        for (double v : {b->xmin, b->ymin, b->xmax, b->ymax}) EXPECT_LT(std::fabs(v), 1.0e6);
}

TEST(RoundToTenth, HalvesAwayFromZero)
{
    // 1.25 and 2.5 * 0.5 are exact in binary, so they are true ties: 1.25 goes up to 1.3 and -1.25
    // down to -1.3.
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {1.25, 1.3}, {-0.25, -0.3}, {0.04, 0.0}, {0.05, 0.1}, {0.0, 0.0},
        {-1.25, -1.3}, {2.5 * 0.5, 1.3}, {1.0 * 0.5, 0.5}, {3.14159, 3.1}, {-0.04, 0.0},
    };
    // The comparison takes -0.0 and 0.0 as equal, so -0.04 may come back as either zero.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToTenth(c.value), c.rounded) << c.value;
}

TEST(ClassifyPaperSize, BoundsBelongToTheSmallerSheet)
{
    for (double s : {1.0, 0.01, 0.02}) {
        g_drawingScale = s;
        // Sheet sides are divided by s to get drawing units: at 0.01 a 297 x 210 sheet is 29700 x
        // 21000. A lower class is a larger sheet. A height just over 297 goes from 6 straight to
        // 3, because class 4 is 420 wide but only 297 high.
        const struct {
            double w;
            double h;
            int paperClass;
        } cases[] = {
            {0.0, 0.0, 6},
            {210 / s, 297 / s, 6},
            {Above(210 / s), 297 / s, 4},
            {210 / s, Above(297 / s), 3},
            {297 / s, 210 / s, 5},
            {297 / s, Above(210 / s), 4},
            {Above(297 / s), 210 / s, 4},
            {420 / s, 297 / s, 4},
            {Above(420 / s), 297 / s, 3},
            {420 / s, Above(297 / s), 3},
            {297 / s, 420 / s, 3}, // an upright A3 only fits an A2 sheet lying
            {594 / s, 420 / s, 3},
            {Above(594 / s), 420 / s, 2},
            {594 / s, Above(420 / s), 2},
            {841 / s, 594 / s, 2},
            {Above(841 / s), 594 / s, 1},
            {841 / s, Above(594 / s), 1},
            {1189 / s, 841 / s, 1},
            {Above(1189 / s), 0.0, 0},
            {0.0, Above(841 / s), 0},
            {841 / s, 1189 / s, 0}, // an upright A0
        };
        for (const auto& c : cases) {
            // The box lies off the origin so that only its extent can decide the class. The
            // whole-number shift keeps the tiny excess: -5 + Above(210), less -5, is Above(210)
            // again.
            g_drawings[0].unionBox = Box{-5.0, 7.0, -5.0 + c.w, 7.0 + c.h};
            EXPECT_EQ(ClassifyPaperSize(0), c.paperClass) << "S " << s << ": " << c.w << " x " << c.h;
        }
    }
}

TEST(ClassifyPaperSize, ReversedAndNaNBoxes)
{
    g_drawingScale = 0.01;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    g_drawings[0].unionBox = Box{29700.0, 21000.0, 0.0, 0.0}; // xmin > xmax: absolute width
    EXPECT_EQ(ClassifyPaperSize(0), 5);
    // One NaN per coordinate. Ordered comparisons with NaN are false, so such a box cannot be
    // shown to fit a smaller sheet and gets the largest, class 0.
    const Box withNaN[] = {{nan, 0, 10, 10}, {0, nan, 10, 10}, {0, 0, nan, 10}, {0, 0, 10, nan}};
    for (const Box& box : withNaN) {
        g_drawings[0].unionBox = box;
        EXPECT_EQ(ClassifyPaperSize(0), 0);
    }
}

DrawingRecord Record(double scale, double frameScale, Point figureOrigin, Point titleOrigin,
                     Box figureBox, Box titleBox)
{
    DrawingRecord r;
    r.scale = scale;
    r.frameScale = frameScale;
    r.figureOrigin = figureOrigin;
    r.titleOrigin = titleOrigin;
    r.figureBox = figureBox;
    r.titleBox = titleBox;
    // Starts as a zero box, so the unions expected below can only come from NormaliseRecordBoxes.
    r.unionBox = Box{0, 0, 0, 0};
    return r;
}

TEST(NormaliseRecordBoxes, SameScaleShiftsByOriginsAndTitleFollowsFrameScaleOverS)
{
    g_drawingScale = 0.01;
    g_frameScale = 1.0;
    // The figure ratio is 0.01 / 0.01 = 1, leaving only the shift by (100, 50). The title is
    // shifted first and then multiplied by 1.0 / 0.01 = 100: x runs from (-1 + 2) * 100 = 100 to
    // (4 + 2) * 100 = 600.
    g_drawings[1] = Record(0.01, 1.0, {100.0, 50.0}, {2.0, 3.0}, {0, 0, 1000, 500}, {-1, -1, 4, 2});
    NormaliseRecordBoxes(1);
    const DrawingRecord& r = g_drawings[1];
    ExpectBox(r.figureBox, 100, 50, 1100, 550);
    // The title frame's units are converted by frameScale / S although frameScale equals F.
    ExpectBox(r.titleBox, 100, 200, 600, 500);
    // The title box lies inside the figure box, so the union equals the figure box.
    ExpectBox(r.unionBox, 100, 50, 1100, 550);
}

TEST(NormaliseRecordBoxes, BothRatiosAndTheUnion)
{
    g_drawingScale = 0.01;
    g_frameScale = 0.5;
    // A 1:50 drawing with a title block in frame units of 1 mm.
    g_drawings[2] = Record(0.02, 1.0, {10.0, 0.0}, {0.0, -1.0}, {0, 0, 100, 200}, {0, 0, 4, 3});
    NormaliseRecordBoxes(2);
    const DrawingRecord& r = g_drawings[2];
    // Ratio 0.02 / 0.01 = 2, applied after the origin: (0 + 10) * 2 = 20 and (100 + 10) * 2 = 220.
    ExpectBox(r.figureBox, 20, 0, 220, 400);
    // The factor is the record's own frameScale over S, 1.0 / 0.01 = 100; the 0.5 in g_frameScale
    // plays no part.
    ExpectBox(r.titleBox, 0, -100, 400, 200);
    // The title gives the left, lower and right edges, the figure the upper one at 400.
    ExpectBox(r.unionBox, 0, -100, 400, 400);
}

TEST(NormaliseRecordBoxes, EmptyFramesAddNothingAndLeaveNoSentinel)
{
    g_drawingScale = 0.01;
    g_frameScale = 1.0;
    // An empty frame collapses to its converted origin: (10, 20) for the figure, (3, 4) * 100 =
    // (300, 400) for the title. That point stays out of the union unless both frames are empty,
    // when the union is the figure's point.
    const struct {
        const char* what;
        Box figure;
        Box title;
        Box figureAfter;
        Box titleAfter;
        Box unionAfter;
    } cases[] = {
        {"empty title", {0, 0, 500, 300}, kEmptyBox,
         {10, 20, 510, 320}, {300, 400, 300, 400}, {10, 20, 510, 320}},
        {"empty figure", kEmptyBox, {0, 0, 2, 1},
         {10, 20, 10, 20}, {300, 400, 500, 500}, {300, 400, 500, 500}},
        {"both empty", kEmptyBox, kEmptyBox,
         {10, 20, 10, 20}, {300, 400, 300, 400}, {10, 20, 10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 3 is rewritten for each case; the class check after the loop sees the last one,
        // whose union has zero size.
        g_drawings[3] = Record(0.01, 1.0, {10.0, 20.0}, {3.0, 4.0}, c.figure, c.title);
        NormaliseRecordBoxes(3);
        const DrawingRecord& r = g_drawings[3];
        ExpectBox(r.figureBox, c.figureAfter.xmin, c.figureAfter.ymin, c.figureAfter.xmax, c.figureAfter.ymax);
        ExpectBox(r.titleBox, c.titleAfter.xmin, c.titleAfter.ymin, c.titleAfter.xmax, c.titleAfter.ymax);
        ExpectBox(r.unionBox, c.unionAfter.xmin, c.unionAfter.ymin, c.unionAfter.xmax, c.unionAfter.ymax);
        ExpectNoSentinel(r);
    }
    // A drawing with nothing in it still gets a standard sheet.
    EXPECT_EQ(ClassifyPaperSize(3), 6);
}

} // namespace
