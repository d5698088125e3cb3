#include "geometry/measure.h"

#include <cmath>

namespace {

// (origin + box) x k, coordinate by coordinate.
Box ConvertBox(const Box& box, Point origin, double k)
{
    return Box{(origin.x + box.xmin) * k, (origin.y + box.ymin) * k,
               (origin.x + box.xmax) * k, (origin.y + box.ymax) * k};
}

// The zero-size box at a frame's origin, converted like a box of that frame.
Box OriginBox(Point origin, double k)
{
    return Box{origin.x * k, origin.y * k, origin.x * k, origin.y * k};
}

// Sheet sizes in millimetres of paper classes 6 down to 1.
struct SheetBound {
    int paperClass;
    double width;
    double height;
};
constexpr SheetBound kSheetBounds[] = {
    {6, 210.0, 297.0}, {5, 297.0, 210.0}, {4, 420.0, 297.0},
    {3, 594.0, 420.0}, {2, 841.0, 594.0}, {1, 1189.0, 841.0},
};

} // namespace

void NormaliseRecordBoxes(int index)
{
    DrawingRecord& record = g_drawings[index];
    const double s = g_drawingScale;
    const double k1 = record.scale / s;
    const double k2 = record.frameScale / s;

    // An empty box (a frame with nothing measurable) must not carry its infinite bounds into
    // drawing units, nor into the union box.
    const bool figureEmpty = IsEmptyBox(record.figureBox);
    const bool titleEmpty = IsEmptyBox(record.titleBox);
    record.figureBox = figureEmpty ? OriginBox(record.figureOrigin, k1)
                                   : ConvertBox(record.figureBox, record.figureOrigin, k1);
    record.titleBox = titleEmpty ? OriginBox(record.titleOrigin, k2)
                                 : ConvertBox(record.titleBox, record.titleOrigin, k2);

    if (figureEmpty && !titleEmpty) {
        record.unionBox = record.titleBox;
        return;
    }
    Box u = record.figureBox;
    if (!titleEmpty) {
        const Box& t = record.titleBox;
        if (t.xmax > u.xmax) u.xmax = t.xmax;
        if (t.ymax > u.ymax) u.ymax = t.ymax;
        if (u.xmin > t.xmin) u.xmin = t.xmin;
        if (u.ymin > t.ymin) u.ymin = t.ymin;
    }
    record.unionBox = u;
}

int ClassifyPaperSize(int index)
{
    const Box& box = g_drawings[index].unionBox;
    // A box that nothing widened fits no sheet.
    if (IsEmptyBox(box)) return 0;
    const double w = std::fabs(box.xmax - box.xmin);
    const double h = std::fabs(box.ymax - box.ymin);
    const double s = g_drawingScale;
    for (const SheetBound& sheet : kSheetBounds)
        if (w <= sheet.width / s && h <= sheet.height / s) return sheet.paperClass;
    return 0;
}
