/*
 * Records a loaded drawing's scales and, for its figure and title frames, the origin and bounding
 * box, all in g_drawings[index]. MeasureDrawing makes a frame current in the host, reads its
 * origin, then has MeasureFrameBox search it and widen one box segment by segment. Boxes stay in
 * frame coordinates without the origin added; NormaliseRecordBoxes joins the two later. The walk
 * uses the host's result list 0, so its earlier content is lost.
 */
#include "geometry/measure.h"

#include "geometry/result_list.h"

namespace {

// A segment is measured by at most this many primitives.
constexpr int kMaxPrimitives = 10000;

// Both bounds of an axis are tested independently because the first point must replace both
// infinite ones: from kEmptyBox, (3, 4) gives x 3 to 3 and y 4 to 4.
void WidenBox(Box& box, double x, double y)
{
    if (box.xmin > x) box.xmin = x;
    if (x > box.xmax) box.xmax = x;
    if (box.ymin > y) box.ymin = y;
    if (y > box.ymax) box.ymax = y;
}

// The end points alone miss a bulge: an upper half circle of radius 5 about (0, 0) ends at (5, 0)
// and (-5, 0), and only the axis point (0, 5) raises ymax to 5.
void WidenBoxByArc(Box& box, const VekPrimitive& arc)
{
    const double cx = arc.d[0];
    const double cy = arc.d[1];
    const double r = arc.d[6];
    WidenBox(box, arc.d[2], arc.d[3]);
    WidenBox(box, arc.d[4], arc.d[5]);
    // The points where the circle meets the axes through its centre, where the arc passes them.
    const VekPoint axisPoints[4] = {{cx - r, cy}, {cx + r, cy}, {cx, cy - r}, {cx, cy + r}};
    for (const VekPoint& point : axisPoints)
        if (VekAriOnchkArc(&arc, &point) == VEK_ON_ARC) WidenBox(box, point.x, point.y);
}

} // namespace

Point ReadFrameOrigin()
{
    Point origin = {0.0, 0.0};
    if (VekEnvGetOriginPosition(&origin) == VEK_FAILURE) origin = Point{0.0, 0.0};
    return origin;
}

bool IsEmptyBox(const Box& box)
{
    return (box.xmin == kEmptyBox.xmin && box.xmax == kEmptyBox.xmax) ||
           (box.ymin == kEmptyBox.ymin && box.ymax == kEmptyBox.ymax);
}

Box PlacedFigureBox(const DrawingRecord& record)
{
    if (IsEmptyBox(record.figureBox)) return Box{0.0, 0.0, 0.0, 0.0};
    return record.figureBox;
}

void ExtendBoxBySegment(const VekIdEntry& entry, Box& box)
{
    // The search filter also lets comments through; only figure segments may widen the box.
    if (VekSgmGetType(entry.segment) != VEK_SEGMENT_FIGURE) return;
    if (VekSgmHasAttribute(entry.segment, 5) > 0) return;

    // One buffer for every segment: the plug-in runs on the host's one user-interface thread.
    static VekPrimitive records[kMaxPrimitives];
    const int32_t ref[2] = {entry.tag, entry.segment};
    // A failed call gives -1, so the loop below does not run.
    int n = VekFigGetFigure2(ref, records, kMaxPrimitives);
    if (n > kMaxPrimitives) n = kMaxPrimitives;
    for (int i = 0; i < n; ++i) {
        const VekPrimitive& p = records[i];
        switch (p.type) {
        case VEK_PRIMITIVE_LINE:
            WidenBox(box, p.d[0], p.d[1]);
            WidenBox(box, p.d[2], p.d[3]);
            break;
        case VEK_PRIMITIVE_CIRCLE:
            if (box.xmin > p.d[0] - p.d[2]) box.xmin = p.d[0] - p.d[2];
            if (p.d[0] + p.d[2] > box.xmax) box.xmax = p.d[0] + p.d[2];
            if (box.ymin > p.d[1] - p.d[2]) box.ymin = p.d[1] - p.d[2];
            if (p.d[1] + p.d[2] > box.ymax) box.ymax = p.d[1] + p.d[2];
            break;
        case VEK_PRIMITIVE_ARC:
            WidenBoxByArc(box, p);
            break;
        case VEK_PRIMITIVE_POINT:
            WidenBox(box, p.d[0], p.d[1]);
            break;
        default:
            break;
        }
    }
}

void MeasureFrameBox(int index, int frame)
{
    Box box = kEmptyBox;
    ClearResultList(0);
    // The search covers the host's current frame; the frame argument only selects the box to
    // store, so the two must agree.
    if (VekSgmSearchSegment(0, &IsFigureOrCommentElement, 0) == VEK_OK) {
        const int handle = VekIddOpenApIdData(0, 1);
        VekIdEntry entry;
        for (int found = VekIddGetHeadApIdData(handle, &entry); found != VEK_FAILURE;
             found = VekIddGetNextApIdData(handle, &entry))
            ExtendBoxBySegment(entry, box);
        VekIddInitApIdData(handle);
        VekIddCloseApIdData(handle);
    }
    // An empty frame gets the empty box too, so that no box of an earlier batch stays behind.
    DrawingRecord& record = g_drawings[index];
    if (frame == VEK_FRAME_FIGURE)
        record.figureBox = box;
    else
        record.titleBox = box;
}

void MeasureDrawing(int index)
{
    DrawingRecord& record = g_drawings[index];
    record.path = g_batchFiles[index];
    record.scale = VekEnvGetScale();
    record.frameScale = VekEnvGetFrameScale();

    // The switch must come before the origin and box are read, since both refer to the current
    // frame. The title frame is left current on return.
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    record.figureOrigin = ReadFrameOrigin();
    MeasureFrameBox(index, VEK_FRAME_FIGURE);

    VekEnvSetFrame(VEK_FRAME_TITLE);
    record.titleOrigin = ReadFrameOrigin();
    MeasureFrameBox(index, VEK_FRAME_TITLE);
}
