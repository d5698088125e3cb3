// How the sheet takes the shapes the host's walk hands over: into runs, as lines and shapes on
// paper with their boxes, dimensions drawn as their lines, arrows and value.
#include "sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

// A reading direction that is never upside down.
double Upright(double angle)
{
    // Brings the angle into one turn, then turns anything pointing left by half a turn: 135°
    // becomes -45° and 180° becomes 0°. The 1e-9 keeps rounding from flipping text at exactly 90°,
    // and 270° comes out as 90°.
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

// The number as "%.1f" writes it (the formatting of the C library takes locks that serialise the
// threads reading a drawing), into buffer; a number too long for it cut short as that would.
std::wstring_view TenthsText(double value, wchar_t (&buffer)[64])
{
    // swprintf ends the text with a null, so the plain buffer converts to a view of the right
    // length.
    if (!std::isfinite(value)) {
        std::swprintf(buffer, 64, L"%.1f", value);
        return buffer;
    }
    // The largest double has 309 digits before the point, so sign, point and one decimal still
    // fit.
    char digits[400];
    const char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr;
    const size_t length = std::min<size_t>(static_cast<size_t>(end - digits), 63);
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<wchar_t>(digits[i]);
    buffer[length] = L'\0';
    // The view points into the caller's buffer, which has to outlive it.
    return std::wstring_view(buffer, length);
}

} // namespace

void Sheet::Taken::AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide)
{
    // One NaN or infinite end drops the whole line, since extent would skip only the bad point.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    lines.push_back(Line{x1, y1, x2, y2, segment, ink, static_cast<uint8_t>(style), wide});
    extent.Add(x1, y1);
    extent.Add(x2, y2);
}

void Sheet::Taken::AddShape(Shape shape, const PaperBox& box)
{
    // A box stays empty when no finite point reached it, and such a shape is dropped. shapes and
    // boxes grow together, so one index serves both.
    if (!box.any) return;
    shape.segment = segment;
    shapes.push_back(shape);
    boxes.push_back(box);
    extent.Add(box);
}

void Sheet::Taken::AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                           std::wstring_view text)
{
    // Written as a negation so that a NaN height is refused too.
    if (text.empty() || !(height > 0.0)) return;
    // The last field is the text's index, read before textEnds grows below.
    Shape shape{Kind::Text, ink, 0, centred, {x, y, angle, height, 0, 0}, textBase + static_cast<int>(textEnds.size())};
    double size = height / kCapHeight;
    double width = TextWidthEm(text) * size;
    double start = centred ? -width / 2 : 0.0;
    double ax = std::cos(angle), ay = std::sin(angle);
    PaperBox box;
    // Takes the four corners of the unrotated text, from a quarter em below the baseline to the
    // cap height, and turns each about (x, y).
    for (double dx : {start, start + width})
        for (double dy : {-0.25 * size, height})
            box.Add(x + ax * dx - ay * dy, y + ay * dx + ax * dy);
    textChars.append(text);
    // Only the end is kept; a text starts where the one before it ends.
    textEnds.push_back(textChars.size());
    AddShape(shape, box);
}

void Sheet::Taken::AddDimension(const VekViewItem& item, Ink ink)
{
    wchar_t number[64];
    const std::wstring_view value = item.text ? std::wstring_view(item.text) : TenthsText(item.value, number);
    const double* p = item.p;
    if (item.pointCount < 2) {
        if (item.pointCount == 1) AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double sx = p[2] - p[0], sy = p[3] - p[1];
    double length = std::hypot(sx, sy);
    // Coinciding points give no direction to divide out, so only the value is written.
    if (length == 0.0) {
        AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double ux = sx / length, uy = sy / length;
    double nx = -uy, ny = ux;
    // Signed distance of the third point from the measured line, positive to its left. For (0,0),
    // (10,0) and (5,4) it is 4, so the dimension line runs from (0,4) to (10,4).
    double offset = item.pointCount > 2 ? (p[4] - p[0]) * nx + (p[5] - p[1]) * ny : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    double ax = p[0] + nx * offset, ay = p[1] + ny * offset;
    double bx = p[2] + nx * offset, by = p[3] + ny * offset;
    // Extension lines start 1 off the measured point and end 1.5 past the dimension line, in the
    // example from (0,1) to (0,5.5). At an offset of 1 or less there is no gap to bridge.
    if (std::fabs(offset) > 1.0) {
        AddLine(p[0] + nx * side, p[1] + ny * side, ax + nx * side * 1.5, ay + ny * side * 1.5, ink, 0, false);
        AddLine(p[2] + nx * side, p[3] + ny * side, bx + nx * side * 1.5, by + ny * side * 1.5, ink, 0, false);
    }
    AddLine(ax, ay, bx, by, ink, 0, false);
    for (int i = 0; i < 2; ++i) {
        double tx = i == 0 ? ax : bx, ty = i == 0 ? ay : by;
        // Each arrow has its tip on the line's end and its base inward, so the second one runs
        // against u.
        double ix = i == 0 ? ux : -ux, iy = i == 0 ? uy : -uy;
        double arrowLength = item.arrows[2 * i], arrowWidth = item.arrows[2 * i + 1];
        if (!(arrowLength > 0.0 && arrowWidth > 0.0)) continue;
        double baseX = tx + ix * arrowLength, baseY = ty + iy * arrowLength;
        double h = arrowWidth / 2;
        Shape arrow{Kind::Triangle, ink, 0, false,
                    {tx, ty, baseX + nx * h, baseY + ny * h, baseX - nx * h, baseY - ny * h}};
        PaperBox box;
        for (int c = 0; c < 3; ++c) box.Add(arrow.d[2 * c], arrow.d[2 * c + 1]);
        AddShape(arrow, box);
    }
    double reading = Upright(std::atan2(uy, ux));
    // The value stands 0.8 above the line as it is read, whichever way the points were given.
    double upX = -std::sin(reading), upY = std::cos(reading);
    AddText((ax + bx) / 2 + upX * 0.8, (ay + by) / 2 + upY * 0.8, reading, item.height, true, ink, value);
}

void Sheet::Taken::Take(const VekViewItem& item)
{
    // Set first, because AddLine and AddShape stamp it on what they store.
    segment = item.segment;
    Ink ink = preview ? Ink::Preview : Ink::Figure;
    bool wide = !preview && item.segmentType == VEK_SEGMENT_FIGURE;
    const double* p = item.p;
    switch (item.kind) {
    case VEK_VIEW_LINE:
        AddLine(p[0], p[1], p[2], p[3], ink, item.style, wide);
        break;
    case VEK_VIEW_CIRCLE: {
        Shape circle{Kind::Circle, ink, static_cast<uint8_t>(item.style), wide,
                     {p[0], p[1], p[2], 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - p[2], p[1] - p[2]);
        box.Add(p[0] + p[2], p[1] + p[2]);
        AddShape(circle, box);
        break;
    }
    case VEK_VIEW_ARC: {
        double a0 = std::atan2(p[3] - p[1], p[2] - p[0]);
        // The sweep runs counterclockwise on paper: from 90° to 0° gives -90°, made 270°. Equal
        // directions mean a full circle.
        double sweep = std::fmod(std::atan2(p[5] - p[1], p[4] - p[0]) - a0, 2.0 * kPi);
        if (sweep < 0.0) sweep += 2.0 * kPi;
        if (sweep == 0.0) sweep = 2.0 * kPi;
        Shape arc{Kind::Arc, ink, static_cast<uint8_t>(item.style), wide,
                  {p[0], p[1], p[6], a0, sweep, 0}};
        PaperBox box;
        // Boxes the arc by 17 points along it, both ends included.
        for (int i = 0; i <= 16; ++i) {
            double t = a0 + sweep * i / 16.0;
            box.Add(p[0] + p[6] * std::cos(t), p[1] + p[6] * std::sin(t));
        }
        AddShape(arc, box);
        break;
    }
    case VEK_VIEW_DOT: {
        Shape dot{Kind::Dot, ink, 0, false, {p[0], p[1], 0, 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - kDotRadius, p[1] - kDotRadius);
        box.Add(p[0] + kDotRadius, p[1] + kDotRadius);
        AddShape(dot, box);
        break;
    }
    case VEK_VIEW_DIMENSION:
        AddDimension(item, preview ? Ink::Preview : Ink::Dimension);
        break;
    case VEK_VIEW_COMMENT:
        // A missing text becomes an empty one, which AddText drops.
        AddText(p[0], p[1], item.angle, item.height, false, ink, item.text ? std::wstring_view(item.text) : std::wstring_view());
        break;
    }
}
