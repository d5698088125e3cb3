#include "placement/auto_layout.h"

#include <windows.h>

#include <cmath>

#include "geometry/insert.h"
#include "geometry/measure.h"
#include "host/VekLib.h"
#include "placement/flow_support.h"
#include "shell/batch_state.h"
#include "shell/message_pump.h"

namespace {

// Sheet width and height in millimetres of paper classes 1 (A0 lying) to 6 (A4 upright).
struct Sheet {
    double width;
    double height;
};
constexpr Sheet kSheets[7] = {
    {0.0, 0.0}, {1189.0, 841.0}, {841.0, 594.0}, {594.0, 420.0},
    {420.0, 297.0}, {297.0, 210.0}, {210.0, 297.0},
};

// Gaps in drawing units; they do not follow the drawing's scale.
constexpr double kSideGap = 40.0;   // between sheets of a band, between columns
constexpr double kStackGap = 150.0; // between bands, between sheets of a column, after class 0

using InsertOperation = bool (*)(int index, Point pos);

// Inserts every drawing of the batch from the layout's top-left corner (x0, y0): one band per
// paper class stacked downwards (horizontal) or one column per class running to the right
// (vertical), smallest sheet first and drawings of no standard size last.
bool LayoutByPaperSize(double x0, double y0, InsertOperation insert)
{
    const bool horizontal = g_orientation != 0;
    const double scale = g_drawingScale;

    // Sheet sizes in drawing units, and how far each class's band lies below y0 or its column
    // right of x0. Only classes that have drawings take room.
    double width[7] = {};
    double height[7] = {};
    double start[7] = {};
    double taken = 0.0;
    for (int c = 6; c >= 1; --c) {
        width[c] = kSheets[c].width / scale;
        height[c] = kSheets[c].height / scale;
        start[c] = taken;
        if (g_paperClassCount[c - 1] > 0)
            taken += horizontal ? height[c] + kStackGap : width[c] + kSideGap;
    }
    start[0] = taken;

    int placed[7] = {};
    double offset0 = 0.0;
    const int count = static_cast<int>(g_batchFiles.GetSize());
    for (int i = 0; i < count; ++i) {
        const int c = ClassifyPaperSize(i);
        const int n = placed[c];
        Point pos;
        if (c == 0) {
            const Box& box = g_drawings[i].unionBox;
            // A drawing wider than the doubles cannot go in; letting it push the offset to
            // infinity would make every later drawing of its band fail too.
            const double advance = horizontal ? std::fabs(box.xmax - box.xmin) : std::fabs(box.ymax - box.ymin);
            pos = horizontal ? Point{x0 + offset0, y0 - start[0]} : Point{x0 + start[0], y0 - offset0};
            if (std::isfinite(advance)) offset0 += advance + kStackGap;
        } else if (horizontal) {
            pos = Point{x0 + n * (width[c] + kSideGap) + 0.5 * width[c],
                        y0 - start[c] - 0.5 * height[c]};
        } else {
            pos = Point{x0 + start[c] + 0.5 * width[c],
                        y0 - n * (height[c] + kStackGap) - 0.5 * height[c]};
        }
        // A drawing that fails has been reported and left nothing behind; its place stays empty.
        insert(i, pos);
        ++placed[c];
        PumpPendingMessages();
        Sleep(3);
    }
    return true;
}

} // namespace

bool LayoutFittedToTitle(double x0, double y0) { return LayoutByPaperSize(x0, y0, &InsertFittedToTitle); }

bool LayoutAtFigureSize(double x0, double y0) { return LayoutByPaperSize(x0, y0, &InsertAtFigureSize); }

int AutoLayoutReady(int argc, const double* argv)
{
    const Point p = ReadyDefaultPoint(argc, argv);
    VekEvtSetEventMask(VEK_MASK_END_AND_POINT);
    VekMsgPutMessage(L"배치시작점지시 :");
    VekMsgPutCursorMessage(L"기준점");
    VekCtlSetExecuteFunc(&AutoLayoutExecute, L"%f %f", p.x, p.y);
    return 0;
}

int AutoLayoutExecute(int, void*)
{
    Point start;
    if (VekEvtGetPoint(&start) != 0) return VEK_EXEC_KEEP;
    if (g_scalePolicy == 0)
        LayoutFittedToTitle(start.x, start.y);
    else
        LayoutAtFigureSize(start.x, start.y);
    VekEnvSetFrame(g_savedFrame);
    return VEK_EXEC_END;
}
