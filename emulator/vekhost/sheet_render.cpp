/*
 * Keeps a drawing as flat lists of lines and shapes in paper millimetres and paints the part that
 * a view shows. Sheet::Read empties the sheet, lets the walk pass each item to Take, which breaks
 * it into lines, circles, arcs, dots, triangles and texts, and then has Index sort them into grid
 * cells. Sheet::Draw reads only those cells, so Index must have run after the last addition. It
 * skips cells outside the view, reduces tiny ones to a dot and gives the rest to a Painter, which
 * picks a blended pixel, a hairline or GDI+ by size on screen. Paper y grows upwards and screen y
 * downwards, hence the negated sines.
 */
#include "sheet_render.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Text heights are cap heights, so the em is the height divided by this: 3.6 mm high text has an
// em of 5 mm.
constexpr double kCapHeight = 0.72;  // cap height of the font, in em
constexpr double kFigureLine = 0.35; // mm
constexpr double kThinLine = 0.18;   // dimensions and previews
constexpr double kDotRadius = 0.4;   // mm
constexpr const wchar_t* kFont = L"NanumGothic";
constexpr int kGridCells = 256;      // along the longer side of the extent
// Upper limit on the chords of one run of a curve, and on the corners of a filled dot.
constexpr int kMaxCurveSteps = 8192;
constexpr double kLargestGlyph = 2048.0; // em in pixels

using Line = Sheet::Line;
using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(const std::wstring& text)
{
    double em = 0.0;
    // "R 10" comes to 0.58 + 0.3 + 0.58 + 0.58 = 2.04 em. Boxes and the small and huge forms of a
    // text use this estimate; readable centred text is measured instead.
    for (wchar_t c : text) em += c < 0x80 ? (c == L' ' ? 0.3 : 0.58) : 1.0;
    return em;
}

// A reading direction that is never upside down.
double Upright(double angle)
{
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    // After the lines above a lies in 0 to 360 degrees. 180 becomes 0 and 270 becomes 90, while 90
    // stays; the small tolerance keeps a vertical direction from flipping through rounding.
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

Gdiplus::Color GdiColour(uint32_t rgb)
{
    return Gdiplus::Color(255, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// Styles 2 and 5 have dash patterns in PenOf; any other style is drawn solid.
bool Dashed(int style) { return style == 2 || style == 5; }

// One repaint: the pens, brushes and fonts it needs, made once.
class Painter {
public:
    Painter(Canvas& canvas, const ViewTransform& view, const Sheet& sheet)
        : canvas_(canvas), view_(view), sheet_(sheet), k_(view.pixelsPerMm) {}
    // Waits until GDI+ has carried out what it may have batched, so the drawing is complete once
    // the painter in Sheet::Draw goes out of scope.
    ~Painter() { canvas_.Graphics().Flush(Gdiplus::FlushIntentionSync); }

    void DrawLine(const Line& line);
    void DrawShape(const Shape& shape);
    void Dot(double x, double y, Ink ink)
    {
        canvas_.Blend(static_cast<int>(view_.ScreenX(x)), static_cast<int>(view_.ScreenY(y)),
                      InkColour(ink), 0.7f);
    }

private:
    float X(double x) const { return static_cast<float>(view_.ScreenX(x)); }
    float Y(double y) const { return static_cast<float>(view_.ScreenY(y)); }
    // At 4 pixels per mm a wide line is 1.4 pixels and a thin one 0.72, both still within the
    // hairline limit of 1.5.
    double WidthPixels(bool wide) const { return (wide ? kFigureLine : kThinLine) * k_; }
    Gdiplus::Pen& PenOf(Ink ink, bool wide, int style);
    Gdiplus::SolidBrush& BrushOf(Ink ink);
    Gdiplus::Font& FontOfSize(float pixels);
    bool ClipToView(float& x1, float& y1, float& x2, float& y2) const;
    void CurveRuns(float cx, float cy, float r, double start, double sweep);
    void Curve(const Shape& shape, float cx, float cy, float r, double start, double sweep);
    void FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink);
    void Text(const Shape& shape);

    Canvas& canvas_;
    const ViewTransform& view_;
    const Sheet& sheet_;
    double k_;
    std::map<int, std::unique_ptr<Gdiplus::Pen>> pens_;
    std::map<int, std::unique_ptr<Gdiplus::SolidBrush>> brushes_;
    std::map<int, std::unique_ptr<Gdiplus::Font>> fonts_;
    // Kept as members so that their memory is reused from curve to curve.
    std::vector<Gdiplus::PointF> runs_; // CurveRuns: the points
    std::vector<size_t> runStarts_;     // where each run starts in runs_
};

Gdiplus::Pen& Painter::PenOf(Ink ink, bool wide, int style)
{
    int dash = style == 2 ? 2 : style == 5 ? 5 : 0;
    // The parts cannot overlap: dash is at most 5, the width flag adds 10 and the ink counts in
    // hundreds. Solid styles share one pen. The reference returned stays good, since each pen is
    // held by its own pointer in the map.
    int key = static_cast<int>(ink) * 100 + (wide ? 10 : 0) + dash;
    auto& pen = pens_[key];
    if (!pen) {
        float width = static_cast<float>(std::max(1.0, WidthPixels(wide)));
        pen = std::make_unique<Gdiplus::Pen>(GdiColour(InkColour(ink)), width);
        pen->SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
        // Dash lengths in paper mm, as the SVG rendering has them; GDI+ counts in pen widths.
        float unit = static_cast<float>(k_) / width;
        // At 4 pixels per mm with a 1.4 pixel pen the unit is about 2.86, so a 3 mm dash is 8.57
        // pen widths, which is 12 pixels again.
        if (dash == 2) {
            const Gdiplus::REAL pattern[] = {3.0f * unit, 1.5f * unit};
            pen->SetDashPattern(pattern, 2);
        } else if (dash == 5) {
            const Gdiplus::REAL pattern[] = {6.0f * unit, 1.5f * unit, 1.0f * unit, 1.5f * unit};
            pen->SetDashPattern(pattern, 4);
        }
    }
    return *pen;
}

Gdiplus::SolidBrush& Painter::BrushOf(Ink ink)
{
    auto& brush = brushes_[static_cast<int>(ink)];
    if (!brush) brush = std::make_unique<Gdiplus::SolidBrush>(GdiColour(InkColour(ink)));
    return *brush;
}

Gdiplus::Font& Painter::FontOfSize(float pixels)
{
    // Sizes are rounded to quarter pixels, so that nearly equal texts share a font: 17.3 gives key
    // 69 and a font of 17.25 pixels.
    int key = static_cast<int>(std::lround(pixels * 4.0f));
    auto& font = fonts_[key];
    if (!font)
        font = std::make_unique<Gdiplus::Font>(kFont, key / 4.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return *font;
}

void Painter::DrawLine(const Line& line)
{
    float x1 = X(line.x1), y1 = Y(line.y1), x2 = X(line.x2), y2 = Y(line.y2);
    float length = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    uint32_t colour = InkColour(line.ink);
    // Under a pixel and a half in both directions there is no direction to show, so one pixel at
    // the middle stands for the line.
    if (length < 1.5f) {
        canvas_.Blend(static_cast<int>((x1 + x2) / 2), static_cast<int>((y1 + y2) / 2), colour, 0.7f);
        return;
    }
    // The gaps are 1.5 mm long; below two pixels (under about 1.33 pixels per mm) they would blur,
    // and the line is drawn as a solid one. Curve makes the same choice.
    bool visibleDashes = Dashed(line.style) && 1.5 * k_ >= 2.0;
    if (WidthPixels(line.wide) <= 1.5 && !visibleDashes) {
        canvas_.HairLine(x1, y1, x2, y2, colour);
        return;
    }
    // ClipToView overwrites the ends, so the true start is kept. The length cut off it, in pen
    // widths, becomes the dash offset: 100 pixels cut with a 2 pixel pen give 50.
    const float fromX = x1, fromY = y1;
    if (!ClipToView(x1, y1, x2, y2)) return;
    Gdiplus::Pen& pen = PenOf(line.ink, line.wide, line.style);
    // Dashes keep their places along the whole line when its start is cut off.
    if (visibleDashes) pen.SetDashOffset(std::hypot(x1 - fromX, y1 - fromY) / pen.GetWidth());
    canvas_.Graphics().DrawLine(&pen, x1, y1, x2, y2);
}

// Cuts a line to the view with a margin (Liang-Barsky), so that GDI+ never gets far-off points.
bool Painter::ClipToView(float& x1, float& y1, float& x2, float& y2) const
{
    // The margin keeps the cut ends, with their round caps, out of sight.
    const float margin = 64.0f;
    const float bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = x2 - x1, dy = y2 - y1;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x1 - bounds[0], bounds[2] - x1, y1 - bounds[1], bounds[3] - y1};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so it is either wholly outside it or not limited by
        // it; this also avoids a division by zero.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        float t = q[i] / p[i];
        // A negative p means the line enters through this side, a positive one that it leaves.
        // Running from x = -164 to 836 it meets the left bound of -64 at t = 100 / 1000 = 0.1, and
        // the new start is -64.
        if (p[i] < 0.0f) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The old start is needed for both ends, and x1 and y1 are about to change. When the function
    // returns false the ends are untouched.
    const float ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

// The points of a circle or arc (screen pixels; angles counter-clockwise on paper) that lie near
// the view, as runs of a polyline close enough to the curve that no pixel tells them apart. Only
// the part of the curve that can be seen is walked, so that huge radii cost what small ones do;
// GDI+ then only ever gets straight lines of moderate coordinates.
void Painter::CurveRuns(float cx, float cy, float r, double start, double sweep)
{
    runs_.clear();
    const double margin = 64.0;
    const double bx0 = -margin, by0 = -margin, bx1 = view_.width + margin, by1 = view_.height + margin;
    // The offset from the centre to the nearest point of the box, which is 0, 0 when the centre
    // lies in it.
    double nearX = std::clamp<double>(cx, bx0, bx1) - cx, nearY = std::clamp<double>(cy, by0, by1) - cy;
    double farX = std::max(std::fabs(bx0 - cx), std::fabs(bx1 - cx));
    double farY = std::max(std::fabs(by0 - cy), std::fabs(by1 - cy));
    // The curve cannot be seen when even the nearest point of the box is outside the circle, or
    // when its farthest corner is still inside. runs_ then stays empty.
    if (std::hypot(nearX, nearY) > r || std::hypot(farX, farY) < r) return;
    // The angles under which the box is seen from the centre, unless the centre lies in it.
    const bool around = cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1;
    double lo = start, hi = start + sweep;
    if (!around) {
        // Corner angles are measured from the direction of the box's middle. Seen from outside, a
        // box spans less than half a turn, so the remainder below cannot wrap between two corners.
        double reference = std::atan2(-((by0 + by1) / 2 - cy), (bx0 + bx1) / 2 - cx);
        lo = hi = reference;
        for (double x : {bx0, bx1})
            for (double y : {by0, by1}) {
                double a = std::remainder(std::atan2(-(y - cy), x - cx) - reference, 2 * kPi);
                lo = std::min(lo, reference + a);
                hi = std::max(hi, reference + a);
            }
    }
    // A chord strays r (1 - cos(step / 2)) from the curve: at most a fifth of a pixel.
    double step = std::min(0.5, std::sqrt(1.6 / std::max<double>(r, 1e-3)));
    // The arc and the seen range may be the same angles a full turn apart, so the range is tried
    // one turn down, as it is, and one turn up. A full circle from 0 seen between -20 and 20
    // degrees gives two runs, 0 to 20 and 340 to 360.
    for (int turn = around ? 0 : -1; turn <= (around ? 0 : 1); ++turn) {
        double a0 = std::max(start, lo + turn * 2 * kPi), a1 = std::min(start + sweep, hi + turn * 2 * kPi);
        if (a1 <= a0) continue;
        int steps = std::clamp(static_cast<int>(std::ceil((a1 - a0) / step)), 1, kMaxCurveSteps);
        size_t first = runs_.size();
        for (int i = 0; i <= steps; ++i) {
            double t = a0 + (a1 - a0) * i / steps;
            runs_.push_back(Gdiplus::PointF(static_cast<float>(cx + r * std::cos(t)),
                                            static_cast<float>(cy - r * std::sin(t))));
        }
        runStarts_.push_back(first);
    }
}

void Painter::Curve(const Shape& shape, float cx, float cy, float r, double start, double sweep)
{
    // CurveRuns empties runs_ but only appends to runStarts_, so the starts are cleared here. The
    // total added after the call closes the last run; when nothing is visible it is the only entry
    // and the loop does not run.
    runStarts_.clear();
    CurveRuns(cx, cy, r, start, sweep);
    runStarts_.push_back(runs_.size());
    bool pen = WidthPixels(shape.wide) > 1.5 || (Dashed(shape.style) && 1.5 * k_ >= 2.0);
    for (size_t run = 0; run + 1 < runStarts_.size(); ++run) {
        size_t from = runStarts_[run], to = runStarts_[run + 1];
        if (to - from < 2) continue;
        if (pen) {
            canvas_.Graphics().DrawLines(&PenOf(shape.ink, shape.wide, shape.style), &runs_[from],
                                         static_cast<INT>(to - from));
            continue;
        }
        // Thin curves are drawn chord by chord as hairlines, without the dash pattern.
        for (size_t i = from + 1; i < to; ++i)
            canvas_.HairLine(runs_[i - 1].X, runs_[i - 1].Y, runs_[i].X, runs_[i].Y, InkColour(shape.ink));
    }
}

// Fills the polygon, cut to the view first (Sutherland-Hodgman) so that GDI+ never sees far-off
// corners.
void Painter::FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink)
{
    const float margin = 8.0f;
    const float bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    std::vector<Gdiplus::PointF> cut;
    // Each side cuts what the side before it left, which is why polygon and cut trade places at
    // the end of a pass. A triangle that loses one corner to a side goes on as four corners.
    for (int side = 0; side < 4 && !polygon.empty(); ++side) {
        auto inside = [&](const Gdiplus::PointF& p) {
            switch (side) {
            case 0: return p.X >= bounds[0];
            case 1: return p.Y >= bounds[1];
            case 2: return p.X <= bounds[2];
            default: return p.Y <= bounds[3];
            }
        };
        auto cross = [&](const Gdiplus::PointF& a, const Gdiplus::PointF& b) {
            // Called only when a and b lie on different sides of the bound, so the divisor is not
            // 0. An edge from x = -28 to 12 meets the bound of -8 at t = 20 / 40 = 0.5.
            float t = side == 0 || side == 2 ? (bounds[side] - a.X) / (b.X - a.X) : (bounds[side] - a.Y) / (b.Y - a.Y);
            return Gdiplus::PointF(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y));
        };
        cut.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Gdiplus::PointF& a = polygon[i];
            const Gdiplus::PointF& b = polygon[(i + 1) % polygon.size()];
            if (inside(a)) cut.push_back(a);
            if (inside(a) != inside(b)) cut.push_back(cross(a, b));
        }
        polygon.swap(cut);
    }
    // A polygon wholly outside the view has been emptied by the cutting.
    if (polygon.size() >= 3)
        canvas_.Graphics().FillPolygon(&BrushOf(ink), polygon.data(), static_cast<INT>(polygon.size()));
}

void Painter::Text(const Shape& shape)
{
    const std::wstring& text = sheet_.Text(shape.text);
    // d holds the start of the baseline (or its middle), the angle and the cap height in mm; for a
    // text, wide means centred.
    double height = shape.d[3] * k_;
    double em = height / kCapHeight;
    double width = TextWidthEm(text) * em;
    double angle = shape.d[2];
    float sx = X(shape.d[0]), sy = Y(shape.d[1]);
    float ux = static_cast<float>(std::cos(angle)), uy = static_cast<float>(-std::sin(angle));
    float start = shape.wide ? static_cast<float>(-width / 2) : 0.0f;
    if (height < 3.0) {
        // Too small to read: a light stroke where the text runs.
        if (width < 1.0) {
            canvas_.Blend(static_cast<int>(sx), static_cast<int>(sy), InkColour(shape.ink), 0.4f);
            return;
        }
        // Setting the top bit of each colour component lightens the ink: black becomes 0x808080
        // and 0x1f3a93 becomes 0x9fba93.
        canvas_.HairLine(sx + ux * start, sy + uy * start, sx + ux * (start + static_cast<float>(width)),
                         sy + uy * (start + static_cast<float>(width)), InkColour(shape.ink) | 0x808080);
        return;
    }
    if (em > kLargestGlyph) {
        // Far larger than the view: the box the text fills, not glyphs GDI+ would render for ages.
        float w = static_cast<float>(width), h = static_cast<float>(height);
        float vx = -uy, vy = ux; // up on screen
        Gdiplus::PointF a(sx + ux * start, sy + uy * start);
        // For angle 0 the vector (vx, vy) is (0, 1), and since screen y grows downwards,
        // subtracting h times it leads to the top of the text.
        Gdiplus::PointF corners[4] = {a, {a.X + ux * w, a.Y + uy * w}, {a.X + ux * w - vx * h, a.Y + uy * w - vy * h},
                                      {a.X - vx * h, a.Y - vy * h}};
        for (int i = 0; i < 4; ++i)
            canvas_.HairLine(corners[i].X, corners[i].Y, corners[(i + 1) % 4].X, corners[(i + 1) % 4].Y,
                             InkColour(shape.ink));
        return;
    }
    Gdiplus::Graphics& g = canvas_.Graphics();
    Gdiplus::Font& font = FontOfSize(static_cast<float>(em));
    Gdiplus::FontFamily family;
    font.GetFamily(&family);
    // DrawString places the top of the character cell, while the sheet gives the baseline, so the
    // text is raised by the ascent. The font states it in design units, hence the division by its
    // em height, which is kept from being 0.
    float ascent = static_cast<float>(em) * family.GetCellAscent(Gdiplus::FontStyleRegular) /
                   std::max<float>(1.0f, family.GetEmHeight(Gdiplus::FontStyleRegular));
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    // The measured width replaces the estimate, so that the glyphs sit truly centred.
    if (shape.wide) {
        Gdiplus::RectF box;
        g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), format, &box);
        start = -box.Width / 2;
    }
    // Moving first and turning second makes the anchor the pivot, with the text drawn around 0, 0.
    // GDI+ turns clockwise in degrees, so the counter-clockwise paper angle changes sign.
    g.TranslateTransform(sx, sy);
    g.RotateTransform(static_cast<float>(-angle * 180.0 / kPi));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(start, -ascent), format,
                 &BrushOf(shape.ink));
    // Lines, curves and polygons are given in plain screen pixels, so the transform must not
    // outlive the text.
    g.ResetTransform();
}

void Painter::DrawShape(const Shape& shape)
{
    // The meaning of d depends on the kind: centre and radius for a circle, with start angle and
    // sweep added for an arc; a position for a dot; three corners for a triangle.
    const float* d = shape.d;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc: {
        float cx = X(d[0]), cy = Y(d[1]);
        float r = static_cast<float>(d[2] * k_);
        float start = shape.kind == Kind::Arc ? d[3] : 0.0f;
        float sweep = shape.kind == Kind::Arc ? d[4] : static_cast<float>(2 * kPi);
        if (r < 0.75f) {
            canvas_.Blend(static_cast<int>(cx), static_cast<int>(cy), InkColour(shape.ink), 0.7f);
        } else {
            Curve(shape, cx, cy, r, start, sweep);
        }
        break;
    }
    case Kind::Dot: {
        float r = static_cast<float>(kDotRadius * k_);
        if (r < 1.0f) {
            canvas_.Blend(static_cast<int>(X(d[0])), static_cast<int>(Y(d[1])), InkColour(shape.ink), 1.0f);
            break;
        }
        std::vector<Gdiplus::PointF> disc;
        // The same fifth of a pixel as in CurveRuns: a radius of 10 pixels gives steps of 0.4
        // radians, so 16 corners.
        int steps = std::clamp(static_cast<int>(std::ceil(2 * kPi / std::sqrt(1.6 / r))), 8, kMaxCurveSteps);
        for (int i = 0; i < steps; ++i)
            disc.push_back(Gdiplus::PointF(X(d[0]) + r * static_cast<float>(std::cos(2 * kPi * i / steps)),
                                           Y(d[1]) + r * static_cast<float>(std::sin(2 * kPi * i / steps))));
        FillClipped(std::move(disc), shape.ink);
        break;
    }
    case Kind::Triangle: {
        Gdiplus::PointF corners[3] = {{X(d[0]), Y(d[1])}, {X(d[2]), Y(d[3])}, {X(d[4]), Y(d[5])}};
        // The larger extent as seen from the first corner is enough to tell whether the triangle
        // would show as more than a speck.
        float size = std::max({std::fabs(corners[0].X - corners[1].X), std::fabs(corners[0].X - corners[2].X),
                               std::fabs(corners[0].Y - corners[1].Y), std::fabs(corners[0].Y - corners[2].Y)});
        if (size < 2.0f) {
            canvas_.Blend(static_cast<int>(corners[0].X), static_cast<int>(corners[0].Y), InkColour(shape.ink), 0.7f);
            break;
        }
        FillClipped({corners[0], corners[1], corners[2]}, shape.ink);
        break;
    }
    case Kind::Text:
        Text(shape);
        break;
    }
}

// Where a shape lies on paper (a text roughly, from its height and length).
PaperBox ShapeBox(const Shape& shape, const Sheet& sheet)
{
    // Worked out anew for each drawing, because Index gives up the stored boxes. It may be too
    // large, which costs only a needless draw: an arc gets the box of its whole circle, and a text
    // reaches its length plus one em in every direction, so its angle does not matter.
    const float* d = shape.d;
    PaperBox box;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc:
        box.Add(d[0] - d[2], d[1] - d[2]);
        box.Add(d[0] + d[2], d[1] + d[2]);
        break;
    case Kind::Dot:
        box.Add(d[0] - kDotRadius, d[1] - kDotRadius);
        box.Add(d[0] + kDotRadius, d[1] + kDotRadius);
        break;
    case Kind::Triangle:
        for (int c = 0; c < 3; ++c) box.Add(d[2 * c], d[2 * c + 1]);
        break;
    case Kind::Text: {
        double reach = d[3] / kCapHeight * (TextWidthEm(sheet.Text(shape.text)) + 1.0);
        box.Add(d[0] - reach, d[1] - reach);
        box.Add(d[0] + reach, d[1] + reach);
        break;
    }
    }
    return box;
}

PaperBox LineBox(const Line& line)
{
    PaperBox box;
    box.Add(line.x1, line.y1);
    box.Add(line.x2, line.y2);
    return box;
}

} // namespace

// Colours are 0xRRGGBB, the layout that GdiColour takes apart.
uint32_t InkColour(Ink ink)
{
    switch (ink) {
    case Ink::Figure: return 0x000000;
    case Ink::Dimension: return 0x1f3a93;
    case Ink::Preview: return 0xd81b60;
    }
    return 0;
}

void Sheet::Read(void (*walk)(VekViewSink, void*), bool preview)
{
    // Set before the walk, since Take picks ink and width by it.
    preview_ = preview;
    lines_.clear();
    shapes_.clear();
    shapeBoxes_.clear();
    texts_.clear();
    cells_.clear();
    extent_ = PaperBox();
    // The lambda captures nothing, so that it can serve as a plain function pointer; the sheet
    // travels as the context.
    walk([](const VekViewItem* item, void* context) { static_cast<Sheet*>(context)->Take(*item); }, this);
    Index();
}

void Sheet::AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide)
{
    Line line{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
              ink, static_cast<uint8_t>(style), wide};
    // Tested after the narrowing to float, so that a coordinate too large for a float is caught as
    // well. Such a line must not reach the extent, from which Index derives its cell size.
    if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) || !std::isfinite(line.y2))
        return;
    lines_.push_back(line);
    extent_.Add(LineBox(line));
}

void Sheet::AddShape(Shape shape, const PaperBox& box)
{
    // A shape with an empty box has no place on the grid. Otherwise shapes_ and shapeBoxes_ grow
    // together, and Index pairs them by position.
    if (!box.any) return;
    shapes_.push_back(shape);
    shapeBoxes_.push_back(box);
    extent_.Add(box);
}

void Sheet::AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                    const std::wstring& text)
{
    // Written as a negation so that a height that is not a number is refused too.
    if (text.empty() || !(height > 0.0)) return;
    // The index is that of the text pushed further down, so nothing may be added to texts_ in
    // between. Shape has no field for centring and carries it in wide.
    Shape shape{Kind::Text, ink, 0, centred, {static_cast<float>(x), static_cast<float>(y),
                static_cast<float>(angle), static_cast<float>(height), 0, 0}, static_cast<int>(texts_.size())};
    double size = height / kCapHeight;
    double width = TextWidthEm(text) * size;
    double start = centred ? -width / 2 : 0.0;
    double ax = std::cos(angle), ay = std::sin(angle);
    PaperBox box;
    // The box holds the four corners of the text's rectangle, turned by the angle; a quarter of an
    // em below the baseline leaves room for descenders.
    for (double dx : {start, start + width})
        for (double dy : {-0.25 * size, height})
            box.Add(x + ax * dx - ay * dy, y + ay * dx + ax * dy);
    texts_.push_back(text);
    AddShape(shape, box);
}

void Sheet::AddDimension(const VekViewItem& item, Ink ink)
{
    wchar_t value[64];
    std::swprintf(value, 64, L"%.1f", item.value);
    const double* p = item.p;
    // Without two points there is nothing to measure along: one point gets the bare value, none
    // gets nothing.
    if (item.pointCount < 2) {
        if (item.pointCount == 1) AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double sx = p[2] - p[0], sy = p[3] - p[1];
    double length = std::hypot(sx, sy);
    // Coinciding points give no direction and would divide by 0 below.
    if (length == 0.0) {
        AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double ux = sx / length, uy = sy / length;
    double nx = -uy, ny = ux;
    // The third point counts only by its signed distance from the measured line. For (0,0), (10,0)
    // and (5,-4) the normal is (0,1) and the offset -4, so the dimension line runs from (0,-4) to
    // (10,-4).
    double offset = item.pointCount > 2 ? (p[4] - p[0]) * nx + (p[5] - p[1]) * ny : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    double ax = p[0] + nx * offset, ay = p[1] + ny * offset;
    double bx = p[2] + nx * offset, by = p[3] + ny * offset;
    // The extension lines start 1 mm off the measured points and end 1.5 mm past the dimension
    // line; in the example they run from y = -1 to -5.5. A line within 1 mm of the points has no
    // room for them.
    if (std::fabs(offset) > 1.0) {
        AddLine(p[0] + nx * side, p[1] + ny * side, ax + nx * side * 1.5, ay + ny * side * 1.5, ink, 0, false);
        AddLine(p[2] + nx * side, p[3] + ny * side, bx + nx * side * 1.5, by + ny * side * 1.5, ink, 0, false);
    }
    AddLine(ax, ay, bx, by, ink, 0, false);
    for (int i = 0; i < 2; ++i) {
        double tx = i == 0 ? ax : bx, ty = i == 0 ? ay : by;
        // Each arrow has its tip at an end of the line and its base inwards, so the second one
        // points the other way. At (10,-4) with length 3 and width 1 the base corners are (7,-3.5)
        // and (7,-4.5).
        double ix = i == 0 ? ux : -ux, iy = i == 0 ? uy : -uy;
        double arrowLength = item.arrows[2 * i], arrowWidth = item.arrows[2 * i + 1];
        // An end without a positive arrow length and width gets no arrow.
        if (!(arrowLength > 0.0 && arrowWidth > 0.0)) continue;
        double baseX = tx + ix * arrowLength, baseY = ty + iy * arrowLength;
        double h = arrowWidth / 2;
        Shape arrow{Kind::Triangle, ink, 0, false,
                    {static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(baseX + nx * h),
                     static_cast<float>(baseY + ny * h), static_cast<float>(baseX - nx * h),
                     static_cast<float>(baseY - ny * h)}};
        PaperBox box;
        for (int c = 0; c < 3; ++c) box.Add(arrow.d[2 * c], arrow.d[2 * c + 1]);
        AddShape(arrow, box);
    }
    // The value stands 0.8 mm above the middle as its reader sees it, so the upward direction
    // comes from the turned angle: a line drawn from right to left, at 180 degrees, is labelled at
    // 0.
    double reading = Upright(std::atan2(uy, ux));
    double upX = -std::sin(reading), upY = std::cos(reading);
    AddText((ax + bx) / 2 + upX * 0.8, (ay + by) / 2 + upY * 0.8, reading, item.height, true, ink, value);
}

void Sheet::Take(const VekViewItem& item)
{
    Ink ink = preview_ ? Ink::Preview : Ink::Figure;
    bool wide = !preview_ && item.segmentType == VEK_SEGMENT_FIGURE;
    const double* p = item.p;
    // An item of a kind not listed here adds nothing.
    switch (item.kind) {
    case VEK_VIEW_LINE:
        AddLine(p[0], p[1], p[2], p[3], ink, item.style, wide);
        break;
    case VEK_VIEW_CIRCLE: {
        Shape circle{Kind::Circle, ink, static_cast<uint8_t>(item.style), wide,
                     {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - p[2], p[1] - p[2]);
        box.Add(p[0] + p[2], p[1] + p[2]);
        AddShape(circle, box);
        break;
    }
    case VEK_VIEW_ARC: {
        // p holds the centre, a point at the start, a point at the end and then the radius. The
        // arc runs counter-clockwise, so from 90 to -90 degrees the difference of -180 becomes a
        // sweep of 180. Equal directions mean a full circle.
        double a0 = std::atan2(p[3] - p[1], p[2] - p[0]);
        double sweep = std::fmod(std::atan2(p[5] - p[1], p[4] - p[0]) - a0, 2.0 * kPi);
        if (sweep < 0.0) sweep += 2.0 * kPi;
        if (sweep == 0.0) sweep = 2.0 * kPi;
        Shape arc{Kind::Arc, ink, static_cast<uint8_t>(item.style), wide,
                  {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[6]),
                   static_cast<float>(a0), static_cast<float>(sweep), 0}};
        PaperBox box;
        // Points along the sweep are boxed instead of the whole circle, so that a short arc of
        // huge radius does not stretch the extent and with it every grid cell.
        for (int i = 0; i <= 16; ++i) {
            double t = a0 + sweep * i / 16.0;
            box.Add(p[0] + p[6] * std::cos(t), p[1] + p[6] * std::sin(t));
        }
        AddShape(arc, box);
        break;
    }
    case VEK_VIEW_DOT: {
        Shape dot{Kind::Dot, ink, 0, false, {static_cast<float>(p[0]), static_cast<float>(p[1]), 0, 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - kDotRadius, p[1] - kDotRadius);
        box.Add(p[0] + kDotRadius, p[1] + kDotRadius);
        AddShape(dot, box);
        break;
    }
    case VEK_VIEW_DIMENSION:
        AddDimension(item, preview_ ? Ink::Preview : Ink::Dimension);
        break;
    case VEK_VIEW_COMMENT:
        // A missing text becomes an empty one, which AddText drops.
        AddText(p[0], p[1], item.angle, item.height, false, ink, item.text ? item.text : L"");
        break;
    }
}

// Sorts lines and shapes by the grid cell of their middle; each cell keeps the box of its members.
void Sheet::Index()
{
    cells_.clear();
    if (!extent_.any) return;
    // The small floor keeps the cell size above 0 when everything lies on a single point.
    double w = std::max(extent_.x1 - extent_.x0, 1e-6);
    double h = std::max(extent_.y1 - extent_.y0, 1e-6);
    // An extent of 400 by 100 mm gives cells of 1.5625 mm in 256 columns and 64 rows.
    double cell = std::max(w, h) / kGridCells;
    int columns = std::max(1, static_cast<int>(std::ceil(w / cell)));
    int rows = std::max(1, static_cast<int>(std::ceil(h / cell)));
    auto cellOf = [&](double x, double y) {
        // A middle on the far edge would fall into column 256, so it is held to the last one.
        int c = std::clamp(static_cast<int>((x - extent_.x0) / cell), 0, columns - 1);
        int r = std::clamp(static_cast<int>((y - extent_.y0) / cell), 0, rows - 1);
        return static_cast<size_t>(r) * columns + c;
    };
    std::vector<Cell> grid(static_cast<size_t>(columns) * rows);
    std::vector<uint32_t> lineCell(lines_.size()), shapeCell(shapes_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        lineCell[i] = static_cast<uint32_t>(cellOf((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2));
        // A counting sort begins: in this pass lineEnd and shapeEnd only count the members. A
        // member goes by its middle, so a cell's box may reach well beyond its square, and Draw
        // must test the box.
        grid[lineCell[i]].lineEnd++;
        grid[lineCell[i]].box.Add(LineBox(l));
    }
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const PaperBox& b = shapeBoxes_[i];
        shapeCell[i] = static_cast<uint32_t>(cellOf((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2));
        grid[shapeCell[i]].shapeEnd++;
        grid[shapeCell[i]].box.Add(b);
    }
    uint32_t lineAt = 0, shapeAt = 0;
    for (Cell& c : grid) {
        // Turns the counts into ranges: counts of 2, 0 and 3 give beginnings 0, 2 and 2. The end
        // is set back to the beginning to serve as the place for the next member.
        c.lineBegin = lineAt;
        lineAt += c.lineEnd;
        c.lineEnd = c.lineBegin;
        c.shapeBegin = shapeAt;
        shapeAt += c.shapeEnd;
        c.shapeEnd = c.shapeBegin;
    }
    std::vector<Line> lines(lines_.size());
    std::vector<Shape> shapes(shapes_.size());
    // Each move advances its cell's end, which therefore is correct once all are placed. Members
    // of one cell keep the order in which they were added.
    for (size_t i = 0; i < lines_.size(); ++i) lines[grid[lineCell[i]].lineEnd++] = lines_[i];
    for (size_t i = 0; i < shapes_.size(); ++i) shapes[grid[shapeCell[i]].shapeEnd++] = shapes_[i];
    lines_.swap(lines);
    shapes_.swap(shapes);
    // The boxes are still in the old order and no longer match shapes_; ShapeBox replaces them
    // while drawing.
    shapeBoxes_.clear();
    shapeBoxes_.shrink_to_fit();
    for (Cell& c : grid)
        if (c.box.any) cells_.push_back(c);
}

void Sheet::Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const
{
    PaperBox area = view.Visible();
    if (!area.Intersects(clip)) return;
    // Only the overlap of the view and the area to repaint is drawn.
    area = PaperBox{std::max(area.x0, clip.x0), std::max(area.y0, clip.y0), std::min(area.x1, clip.x1),
                    std::min(area.y1, clip.y1), true};
    Painter painter(canvas, view, *this);
    const double k = view.pixelsPerMm;
    for (const Cell& cell : cells_) {
        if (!cell.box.Intersects(area)) continue;
        // At 0.5 pixels per mm a cell box of 1.5 mm is 0.75 pixels, so its members merge into one
        // dot. This bounds the cost of a drawing seen from far away.
        if ((cell.box.x1 - cell.box.x0) * k < 1.0 && (cell.box.y1 - cell.box.y0) * k < 1.0) {
            // A stored cell has at least one member, so without lines there is a shape to take the
            // ink from.
            Ink ink = cell.lineBegin < cell.lineEnd ? lines_[cell.lineBegin].ink : shapes_[cell.shapeBegin].ink;
            painter.Dot((cell.box.x0 + cell.box.x1) / 2, (cell.box.y0 + cell.box.y1) / 2, ink);
            continue;
        }
        for (uint32_t i = cell.lineBegin; i < cell.lineEnd; ++i) {
            const Line& l = lines_[i];
            // A cell that reaches into the area may still hold lines that miss it, so each line is
            // tested by its own extent.
            if (std::max(l.x1, l.x2) < area.x0 || std::min(l.x1, l.x2) > area.x1 ||
                std::max(l.y1, l.y2) < area.y0 || std::min(l.y1, l.y2) > area.y1)
                continue;
            painter.DrawLine(l);
        }
        for (uint32_t i = cell.shapeBegin; i < cell.shapeEnd; ++i)
            if (ShapeBox(shapes_[i], *this).Intersects(area)) painter.DrawShape(shapes_[i]);
    }
}
