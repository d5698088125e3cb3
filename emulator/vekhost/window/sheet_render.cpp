/*
 * Turns the host's drawing items into shapes in paper millimetres, files them in a grid of square
 * cells and paints the part in view. Items from a walk go through Take into pending lists, which
 * Distribute then sorts into cells. Read starts from nothing, while Update drops the changed
 * segments first and falls back on Read when the grid no longer fits. Draw paints long shapes one
 * by one; short ones are painted singly in near views, but in far views their cell's summed ink
 * stands in for them. Painter mixes the canvas's own pixels and hairlines with GDI+ calls.
 */
#include "sheet_render.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Text heights are cap heights, so dividing by this gives the em: a height of 3.6 mm means an em
// of 5 mm.
constexpr double kCapHeight = 0.72;  // cap height of the font, in em
constexpr double kFigureLine = 0.35; // mm
constexpr double kThinLine = 0.18;   // dimensions and previews
constexpr double kDotRadius = 0.4;   // mm
constexpr const wchar_t* kFont = L"NanumGothic";
constexpr int kGridCells = 256;      // along the longer side of the extent
// Cells narrower than this on screen show the density of their short shapes' ink.
constexpr double kSketchPixels = 24.0;
constexpr double kCoarsePixels = 6.0; // ... and their coarse sketch below this
// Sketched ink: a pixel crossed by one line shows kInkShade / (1 + kInkScale) of its colour, a
// dense hatching at most kInkShade.
constexpr double kInkShade = 0.5;
constexpr double kFarLineShade = 0.6;
constexpr double kInkScale = 3.0;
constexpr int kMaxCurveSteps = 8192;
constexpr double kLargestGlyph = 2048.0; // em in pixels
// Figure lines reach this width at about 11.4 pixels per mm (4 / 0.35), thin ones at about 22.2.
constexpr double kWidestOwnStroke = 4.0;  // pixels

using Line = Sheet::Line;
using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(const std::wstring& text)
{
    // "A 1" gives 0.58 + 0.3 + 0.58 = 1.46 em. This estimate serves boxes, ink and tiny text;
    // Painter::Text measures the real width where it centres glyphs.
    double em = 0.0;
    for (wchar_t c : text) em += c < 0x80 ? (c == L' ' ? 0.3 : 0.58) : 1.0;
    return em;
}

// A reading direction that is never upside down.
double Upright(double angle)
{
    // The angle is first brought into [0, 2 pi), then turned by half a turn when it lies in the
    // left half. 180 degrees becomes 0, and 270 becomes 90, so vertical text reads upwards; 90
    // itself stays, with 1e-9 to absorb rounding.
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

Gdiplus::Color GdiColour(uint32_t rgb)
{
    return Gdiplus::Color(255, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// Styles other than 2 and 5 are drawn solid.
bool Dashed(int style) { return style == 2 || style == 5; }

// One repaint: the pens, brushes and fonts it needs, made once.
class Painter {
public:
    // The canvas, view and sheet are held by reference and must outlive the painter. The scale is
    // copied once, which lets the cached pens stay valid for the painter's whole life.
    Painter(Canvas& canvas, const ViewTransform& view, const Sheet& sheet)
        : canvas_(canvas), view_(view), sheet_(sheet), k_(view.pixelsPerMm) {}
    // Waits for GDI+ to finish what it has queued, so that the drawing is complete once the
    // painter is gone.
    ~Painter() { canvas_.Graphics().Flush(Gdiplus::FlushIntentionSync); }

    void DrawLine(const Line& line);
    void DrawShape(const Shape& shape);
    // Far views draw the long lines lighter too, so that close lines do not merge into black.
    void SetFar(bool distant) { strength_ = distant ? static_cast<float>(kFarLineShade) : 1.0f; }
    // A cell's ink density (samples x samples, mm of line by sample) over its square on paper.
    void Sketch(const float* ink, int samples, double x0, double y0, double size);
    void Dot(double x, double y, Ink ink)
    {
        canvas_.Blend(static_cast<int>(view_.ScreenX(x)), static_cast<int>(view_.ScreenY(y)),
                      InkColour(ink), 0.7f);
    }

private:
    float X(double x) const { return static_cast<float>(view_.ScreenX(x)); }
    float Y(double y) const { return static_cast<float>(view_.ScreenY(y)); }
    // Width in pixels before any lower limit; callers that make a stroke raise it to at least 1
    // themselves.
    double WidthPixels(bool wide) const { return (wide ? kFigureLine : kThinLine) * k_; }
    Gdiplus::Pen& PenOf(Ink ink, bool wide, int style);
    Gdiplus::SolidBrush& BrushOf(Ink ink);
    Gdiplus::Font& FontOfSize(float pixels);
    bool ClipToView(float& x1, float& y1, float& x2, float& y2) const;
    void CurveRuns(float cx, float cy, float r, double start, double sweep);
    void Curve(const Shape& shape, float cx, float cy, float r, double start, double sweep);
    void FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink);
    void Stroke(const Gdiplus::PointF* points, size_t count, Ink ink, bool wide, int style, double phase);
    void Text(const Shape& shape);

    Canvas& canvas_;
    const ViewTransform& view_;
    const Sheet& sheet_;
    double k_;
    std::map<int, std::unique_ptr<Gdiplus::Pen>> pens_;
    std::map<int, std::unique_ptr<Gdiplus::SolidBrush>> brushes_;
    // Weight handed to single hairlines only; strokes built from several hairlines and GDI+ pens
    // ignore it.
    float strength_ = 1.0f;
    std::vector<Gdiplus::PointF> runs_; // CurveRuns: the points
    std::vector<size_t> runStarts_;     // where each run starts in runs_
};

Gdiplus::Pen& Painter::PenOf(Ink ink, bool wide, int style)
{
    // Styles without a dash pattern fold to 0 and share the solid pen. The key keeps ink, width
    // and dash in separate digits: ink number 1, wide, style 5 gives 100 + 10 + 5 = 115.
    int dash = style == 2 ? 2 : style == 5 ? 5 : 0;
    int key = static_cast<int>(ink) * 100 + (wide ? 10 : 0) + dash;
    auto& pen = pens_[key];
    if (!pen) {
        // Pens never get thinner than a pixel; the dash unit below is based on this raised width,
        // so the pattern keeps its length in mm.
        float width = static_cast<float>(std::max(1.0, WidthPixels(wide)));
        pen = std::make_unique<Gdiplus::Pen>(GdiColour(InkColour(ink)), width);
        pen->SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
        // Dash lengths in paper mm, as the SVG rendering has them; GDI+ counts in pen widths.
        float unit = static_cast<float>(k_) / width;
        // At 20 pixels per mm a wide pen is 7 pixels, so unit is 2.857. The dash of 3 units is
        // then 8.57 pen widths, or 60 pixels, which is 3 mm on paper.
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
    // A missing key gives a null pointer in the map, which marks a brush still to be made.
    auto& brush = brushes_[static_cast<int>(ink)];
    if (!brush) brush = std::make_unique<Gdiplus::SolidBrush>(GdiColour(InkColour(ink)));
    return *brush;
}

Gdiplus::Font& Painter::FontOfSize(float pixels)
{
    // Kept from one repaint to the next: making a font costs milliseconds under wine. Sizes come
    // in quarter pixels from the zooms seen; a long session's worth is forgotten at once.
    // Never destroyed: GDI+ is shut down before static objects go.
    static auto& fonts = *new std::map<int, std::unique_ptr<Gdiplus::Font>>();
    // A size of 10.3 pixels gives key 41 and so a font of 10.25 pixels. The font is made from the
    // key, not from the size asked for, so that equal keys mean equal fonts.
    int key = static_cast<int>(std::lround(pixels * 4.0f));
    // Clearing happens only for a size not yet held, so the font asked for is never thrown away
    // just before use. It does destroy the others: a reference from an earlier call must not be
    // kept across a call for another size.
    if (fonts.size() > 256 && !fonts.count(key)) fonts.clear();
    auto& font = fonts[key];
    if (!font)
        font = std::make_unique<Gdiplus::Font>(kFont, key / 4.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return *font;
}

void Painter::Sketch(const float* ink, int samples, double x0, double y0, double size)
{
    // Draw sketches cells only when they are under kSketchPixels wide. The 3 extra pixels leave
    // room for rounding both edges, and the clamps below keep indexes inside the array in any
    // case.
    constexpr int kSpan = static_cast<int>(kSketchPixels) + 3;
    constexpr int kMaxSamples = Sheet::kSketch;
    float pixels[kSpan][kSpan];
    // Paper y grows upwards and screen y downwards, so the top pixel row comes from the cell's
    // upper edge, y0 + size.
    const double left = std::floor(view_.ScreenX(x0)), top = std::floor(view_.ScreenY(y0 + size));
    const double step = size / samples;
    int column[kMaxSamples] = {}, row[kMaxSamples] = {};
    const int n = std::min(samples, kMaxSamples);
    for (int i = 0; i < n; ++i) {
        // Each sample goes to the pixel under its centre, counted from the cell's left and top
        // pixel.
        column[i] = std::clamp(static_cast<int>(view_.ScreenX(x0 + (i + 0.5) * step) - left), 0, kSpan - 1);
        row[i] = std::clamp(static_cast<int>(view_.ScreenY(y0 + (i + 0.5) * step) - top), 0, kSpan - 1);
    }
    const uint32_t colour = InkColour(Ink::Figure);
    auto alphaOf = [&](float mm) {
        // The shade rises with the line length in the pixel but levels off: 1 pixel of line gives
        // 0.5 * 1 / 4 = 0.125, 3 pixels give 0.25, and no length gets past 0.5.
        double length = mm * k_; // pixels of line in the pixel
        return static_cast<float>(kInkShade * length / (length + kInkScale));
    };
    // With samples at least a pixel apart no pixel can receive two of them, so each can be blended
    // directly.
    if (step * k_ >= 1.0) {
        // Every sample a pixel of its own (the cells of a far view): no sums needed.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (ink[j * samples + i] > 0.0f)
                    canvas_.Blend(static_cast<int>(left) + column[i], static_cast<int>(top) + row[j], colour,
                                  alphaOf(ink[j * samples + i]));
        return;
    }
    // Columns grow with i while rows shrink with j, so the last column and the first row mark the
    // far corner. Only pixels up to there are cleared and blended; the rest of the array stays
    // uninitialised and must not be read.
    const int right = column[n - 1], bottom = row[0];
    for (int py = 0; py <= bottom; ++py)
        std::fill(pixels[py], pixels[py] + right + 1, 0.0f);
    // Samples sharing a pixel are summed before shading, because the shade is not proportional to
    // length. Two samples with 3 pixels of line each make 6 and shade 0.33, not twice the 0.25
    // that one alone would give.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) pixels[row[j]][column[i]] += ink[j * samples + i];
    for (int py = 0; py <= bottom; ++py)
        for (int px = 0; px <= right; ++px)
            if (pixels[py][px] > 0.0f)
                canvas_.Blend(static_cast<int>(left) + px, static_cast<int>(top) + py, colour, alphaOf(pixels[py][px]));
}

void Painter::DrawLine(const Line& line)
{
    float x1 = X(line.x1), y1 = Y(line.y1), x2 = X(line.x2), y2 = Y(line.y2);
    // The larger of the two extents, not the true length, decides whether the line is just a dot.
    // Below 1.5 pixels one pixel at its middle stands for it.
    float length = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    uint32_t colour = InkColour(line.ink);
    if (length < 1.5f) {
        canvas_.Blend(static_cast<int>((x1 + x2) / 2), static_cast<int>((y1 + y2) / 2), colour, 0.7f);
        return;
    }
    // The pattern's gap is 1.5 mm, so dashes are shown only when that is at least 2 pixels, from
    // about 1.33 pixels per mm. In smaller views dashed lines are drawn solid, as merged dashes
    // would look so anyway.
    bool visibleDashes = Dashed(line.style) && 1.5 * k_ >= 2.0;
    // The usual case in far views: a hairline straight from the unclipped ends. A wide line
    // qualifies up to about 4.28 pixels per mm (1.5 / 0.35).
    if (WidthPixels(line.wide) <= 1.5 && !visibleDashes) {
        canvas_.HairLine(x1, y1, x2, y2, colour, strength_);
        return;
    }
    // ClipToView overwrites the ends. The original start is kept because its distance to the
    // clipped start is the phase at which the dashes must continue.
    const float fromX = x1, fromY = y1;
    if (!ClipToView(x1, y1, x2, y2)) return;
    // Dashes keep their places along the whole line when its start is cut off.
    const Gdiplus::PointF ends[2] = {{x1, y1}, {x2, y2}};
    Stroke(ends, 2, line.ink, line.wide, line.style, std::hypot(x1 - fromX, y1 - fromY));
}

// A polyline with the pen of the ink, width and line style, dashes starting `phase` pixels into
// their pattern. Up to a few pixels wide it is drawn with hairlines side by side (GDI+ pens cost
// about a hundred times as much under wine); wider, with a GDI+ pen.
void Painter::Stroke(const Gdiplus::PointF* points, size_t count, Ink ink, bool wide, int style, double phase)
{
    // Expects points in screen pixels that are already cut to the neighbourhood of the view;
    // DrawLine and CurveRuns see to that.
    const double width = std::max(1.0, WidthPixels(wide));
    const bool dashes = Dashed(style) && 1.5 * k_ >= 2.0;
    if (width > kWidestOwnStroke) {
        Gdiplus::Pen& pen = PenOf(ink, wide, style);
        // GDI+ counts the offset in pen widths, hence the division. Pens are shared through the
        // cache, so the offset is set for each dashed stroke; otherwise the one from the previous
        // line would remain.
        if (dashes) pen.SetDashOffset(static_cast<float>(phase / pen.GetWidth()));
        canvas_.Graphics().DrawLines(&pen, points, static_cast<INT>(count));
        return;
    }
    // A solid line is a single dash too long to be used up. Even parts of the pattern are drawn
    // and odd ones are gaps, so the loop below needs no separate solid case.
    double pattern[4] = {1e30, 0, 0, 0};
    int parts = 1;
    if (dashes && style == 2) {
        pattern[0] = 3.0 * k_;
        pattern[1] = 1.5 * k_;
        parts = 2;
    } else if (dashes) {
        pattern[0] = 6.0 * k_;
        pattern[1] = 1.5 * k_;
        pattern[2] = 1.0 * k_;
        pattern[3] = 1.5 * k_;
        parts = 4;
    }
    double period = 0.0;
    for (int i = 0; i < parts; ++i) period += pattern[i];
    // Where in the pattern the stroke starts.
    int part = 0;
    double left = pattern[0];
    if (parts > 1) {
        // At 4 pixels per mm style 2 has parts of 12 and 6 pixels. A phase of 50 leaves 14 after
        // whole periods of 18, which is 2 into the gap, so the stroke starts in part 1 with 4
        // pixels left.
        double into = std::fmod(phase, period);
        while (into >= pattern[part]) {
            into -= pattern[part];
            part = (part + 1) % parts;
        }
        left = pattern[part] - into;
    }
    const uint32_t colour = InkColour(ink);
    auto thick = [&](double ax, double ay, double bx, double by) {
        double length = std::hypot(bx - ax, by - ay);
        // Up to 1.5 pixels one hairline is enough, and the only one to use strength_. A zero
        // length also ends here, before it would be a divisor for the normal.
        if (width <= 1.5 || length <= 0.0) {
            canvas_.HairLine(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(bx),
                             static_cast<float>(by), colour, strength_);
            return;
        }
        double nx = -(by - ay) / length, ny = (bx - ax) / length;
        // The outer hairlines run half a pixel inside the stroke's edges. A width of 3 gives
        // offsets -1, 0 and 1; a width of 3.2 gives four lines between -1.1 and 1.1, close enough
        // to leave no gap.
        int lines = static_cast<int>(std::ceil(width));
        for (int i = 0; i < lines; ++i) {
            double o = -(width - 1.0) / 2 + (width - 1.0) * i / std::max(1, lines - 1);
            canvas_.HairLine(static_cast<float>(ax + nx * o), static_cast<float>(ay + ny * o),
                             static_cast<float>(bx + nx * o), static_cast<float>(by + ny * o), colour);
        }
    };
    // The part and what is left of it carry over from one segment to the next, so dashes run on
    // round the corners of a polyline instead of starting anew at each chord.
    for (size_t i = 1; i < count; ++i) {
        double ax = points[i - 1].X, ay = points[i - 1].Y, bx = points[i].X, by = points[i].Y;
        double length = std::hypot(bx - ax, by - ay);
        double at = 0.0;
        // A segment of zero length never enters this loop, which keeps the divisions by length
        // valid.
        while (at < length) {
            double run = std::min(left, length - at);
            if (part % 2 == 0) {
                double t0 = at / length, t1 = (at + run) / length;
                thick(ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1);
            }
            at += run;
            left -= run;
            // The dash or gap is used up: go on to the next part, wrapping round at the end of the
            // pattern.
            if (left <= 0.0) {
                part = (part + 1) % parts;
                left = pattern[part];
            }
        }
    }
}

// Cuts a line to the view with a margin (Liang-Barsky), so that GDI+ never gets far-off points.
bool Painter::ClipToView(float& x1, float& y1, float& x2, float& y2) const
{
    // The margin keeps the cut ends, with their caps and width, outside what is seen.
    const float margin = 64.0f;
    const float bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    // The visible part runs from t0 to t1 along the line, starting with all of it. In a view 800
    // wide, a level line from x = -1000 to 1000 gets t0 = 936 / 2000 = 0.468 and t1 = 1864 / 2000
    // = 0.932, so it runs from -64 to 864.
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = x2 - x1, dy = y2 - y1;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x1 - bounds[0], bounds[2] - x1, y1 - bounds[1], bounds[3] - y1};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this side: it either lies wholly outside it or is not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        // A negative p means the line enters across this side, which can only raise t0; a positive
        // one means it leaves, which can only lower t1. Once they cross, nothing is left.
        float t = q[i] / p[i];
        if (p[i] < 0.0f) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both ends are worked out from the original start, so it is saved before x1 and y1 change. On
    // a false return the arguments are untouched.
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
    // Clears only the points; run starts are appended, so the caller must empty runStarts_ first,
    // as Curve does.
    runs_.clear();
    const double margin = 64.0;
    const double bx0 = -margin, by0 = -margin, bx1 = view_.width + margin, by1 = view_.height + margin;
    // Nearest and farthest distance from the centre to the box. If even the nearest point is
    // farther than r, or the farthest is closer than r, the curve passes the box by and there is
    // nothing to walk.
    double nearX = std::clamp<double>(cx, bx0, bx1) - cx, nearY = std::clamp<double>(cy, by0, by1) - cy;
    double farX = std::max(std::fabs(bx0 - cx), std::fabs(bx1 - cx));
    double farY = std::max(std::fabs(by0 - cy), std::fabs(by1 - cy));
    if (std::hypot(nearX, nearY) > r || std::hypot(farX, farY) < r) return;
    // The angles under which the box is seen from the centre, unless the centre lies in it.
    const bool around = cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1;
    // With the centre inside the box any direction may be visible, so the curve's whole range is
    // walked.
    double lo = start, hi = start + sweep;
    if (!around) {
        // Angles are measured from the direction of the box's middle, with screen y negated to
        // suit paper angles. Taking the remainder keeps each corner within half a turn of it, so a
        // box lying across the jump of atan2 at 180 degrees still gives one narrow range.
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
    // The chord step for a radius of 100 is sqrt(1.6 / 100) = 0.126, about 50 chords for a circle.
    // The visible range may lie a full turn away from the curve's own, so it is tried shifted both
    // ways. A circle seen from -10 to 10 degrees gives two runs, 0 to 10 and 350 to 360.
    for (int turn = around ? 0 : -1; turn <= (around ? 0 : 1); ++turn) {
        double a0 = std::max(start, lo + turn * 2 * kPi), a1 = std::min(start + sweep, hi + turn * 2 * kPi);
        if (a1 <= a0) continue;
        // At least one chord is made, so a run always has its two end points.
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
    runStarts_.clear();
    CurveRuns(cx, cy, r, start, sweep);
    // The end of the last run, so that each run ends where the next entry starts. If CurveRuns
    // found nothing this is the sole entry and the loop does not run.
    runStarts_.push_back(runs_.size());
    for (size_t run = 0; run + 1 < runStarts_.size(); ++run) {
        size_t from = runStarts_[run], to = runStarts_[run + 1];
        if (to - from >= 2) Stroke(&runs_[from], to - from, shape.ink, shape.wide, shape.style, 0.0);
    }
}

// Fills the polygon, cut to the view first (Sutherland-Hodgman) so that GDI+ never sees far-off
// corners.
void Painter::FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink)
{
    const float margin = 8.0f;
    const float bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    std::vector<Gdiplus::PointF> cut;
    // Each side cuts what the previous one left over; a polygon that has become empty ends the
    // work early.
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
            // Called only for two corners on opposite sides of the bound, so the divisor is not
            // zero.
            float t = side == 0 || side == 2 ? (bounds[side] - a.X) / (b.X - a.X) : (bounds[side] - a.Y) / (b.Y - a.Y);
            return Gdiplus::PointF(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y));
        };
        cut.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Gdiplus::PointF& a = polygon[i];
            const Gdiplus::PointF& b = polygon[(i + 1) % polygon.size()];
            // For each edge its start is kept if inside, and a crossing is added where the edge
            // changes sides. A triangle with one corner outside thus becomes a quadrilateral.
            if (inside(a)) cut.push_back(a);
            if (inside(a) != inside(b)) cut.push_back(cross(a, b));
        }
        polygon.swap(cut);
    }
    if (polygon.size() >= 3)
        canvas_.Graphics().FillPolygon(&BrushOf(ink), polygon.data(), static_cast<INT>(polygon.size()));
}

// Here d holds the anchor, the angle and the cap height in mm, and wide means that the text is
// centred on the anchor rather than starting there.
void Painter::Text(const Shape& shape)
{
    const std::wstring& text = sheet_.Text(shape.text);
    // A height of 3.6 mm at 10 pixels per mm is 36 pixels, with an em of 50.
    double height = shape.d[3] * k_;
    double em = height / kCapHeight;
    double width = TextWidthEm(text) * em;
    double angle = shape.d[2];
    float sx = X(shape.d[0]), sy = Y(shape.d[1]);
    // The reading direction on screen; sine is negated because screen y grows downwards.
    float ux = static_cast<float>(std::cos(angle)), uy = static_cast<float>(-std::sin(angle));
    float start = shape.wide ? static_cast<float>(-width / 2) : 0.0f;
    if (height < 3.0) {
        // Too small to read: a light stroke where the text runs.
        if (width < 1.0) {
            canvas_.Blend(static_cast<int>(sx), static_cast<int>(sy), InkColour(shape.ink), 0.4f);
            return;
        }
        // Setting the top bit of each channel lightens the ink: black becomes 0x808080, and
        // 0x1f3a93 becomes 0x9fba93.
        canvas_.HairLine(sx + ux * start, sy + uy * start, sx + ux * (start + static_cast<float>(width)),
                         sy + uy * (start + static_cast<float>(width)), InkColour(shape.ink) | 0x808080);
        return;
    }
    if (em > kLargestGlyph) {
        // Far larger than the view: the box the text fills, not glyphs GDI+ would render for ages.
        float w = static_cast<float>(width), h = static_cast<float>(height);
        float vx = -uy, vy = ux; // up on screen
        // The corners subtract v to go from the baseline to the top: at angle 0 it is (0, 1), and
        // taking h off y moves up the screen.
        Gdiplus::PointF a(sx + ux * start, sy + uy * start);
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
    // DrawString places the top of the text's cell at the given point. Raising it by the ascent,
    // scaled from font units to pixels, puts the baseline on the anchor.
    float ascent = static_cast<float>(em) * family.GetCellAscent(Gdiplus::FontStyleRegular) /
                   std::max<float>(1.0f, family.GetEmHeight(Gdiplus::FontStyleRegular));
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    // The estimated width was good enough for the choices above, but real glyphs are centred by
    // their measured width.
    if (shape.wide) {
        Gdiplus::RectF box;
        g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), format, &box);
        start = -box.Width / 2;
    }
    // Moves the origin to the anchor and then turns about it, so the order matters. GDI+ turns
    // clockwise on screen for positive angles, hence the minus sign.
    g.TranslateTransform(sx, sy);
    g.RotateTransform(static_cast<float>(-angle * 180.0 / kPi));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(start, -ascent), format,
                 &BrushOf(shape.ink));
    // Other shapes are drawn in plain screen pixels, so the transform must not stay behind.
    g.ResetTransform();
}

void Painter::DrawShape(const Shape& shape)
{
    // The meaning of d depends on the kind: centre and radius, then start angle and sweep for an
    // arc; the centre for a dot; three corners for a triangle.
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
        // Below 2.5 pixels per mm a dot is under a pixel in radius and becomes one fully inked
        // pixel.
        if (r < 1.0f) {
            canvas_.Blend(static_cast<int>(X(d[0])), static_cast<int>(Y(d[1])), InkColour(shape.ink), 1.0f);
            break;
        }
        std::vector<Gdiplus::PointF> disc;
        // The same chord rule as for curves, but with at least 8 corners so that small dots look
        // round: a radius of 4 pixels gives 10.
        int steps = std::clamp(static_cast<int>(std::ceil(2 * kPi / std::sqrt(1.6 / r))), 8, kMaxCurveSteps);
        for (int i = 0; i < steps; ++i)
            disc.push_back(Gdiplus::PointF(X(d[0]) + r * static_cast<float>(std::cos(2 * kPi * i / steps)),
                                           Y(d[1]) + r * static_cast<float>(std::sin(2 * kPi * i / steps))));
        FillClipped(std::move(disc), shape.ink);
        break;
    }
    case Kind::Triangle: {
        Gdiplus::PointF corners[3] = {{X(d[0]), Y(d[1])}, {X(d[2]), Y(d[3])}, {X(d[4]), Y(d[5])}};
        // Measured from the first corner, which is the tip of a dimension arrow, to the two
        // others.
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
    // Generous rather than tight: it is used to skip shapes, to mark repaint areas and to rebuild
    // cell boxes, where too small a box would lose ink. An arc gets the box of its full circle.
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
        // One em more than the estimated width, in each direction from the anchor, so that it
        // serves whatever the angle or centring. For "12" at 3.6 mm that is 5 * (1.16 + 1) = 10.8
        // mm.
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
    // Must be set before the walk, since Take picks ink and width by it.
    preview_ = preview;
    // The stored items refer to each other by index, shapes to texts_ and spans_ to the pool and
    // cells, so these are emptied together.
    texts_.clear();
    cells_.clear();
    cellPool_.clear();
    spans_.clear();
    newLines_.clear();
    newShapes_.clear();
    newBoxes_.clear();
    count_ = 0;
    // A lambda without captures converts to the plain function pointer the walk wants; the sheet
    // itself travels as the context.
    walk([](const VekViewItem* item, void* context) { static_cast<Sheet*>(context)->Take(*item); }, this);
    // The grid can be sized only when the extent and the number of shapes are known, which is why
    // the items wait in the new lists until the walk is over.
    PaperBox extent;
    for (const Line& l : newLines_) extent.Add(LineBox(l));
    for (const PaperBox& b : newBoxes_) extent.Add(b);
    Grid(extent, newLines_.size() + newShapes_.size());
    Distribute();
    extent_ = extent;
    // The baseline against which Update judges whether the grid has become crowded.
    readCount_ = count_;
}

PaperBox Sheet::Update()
{
    struct Walk {
        Sheet* sheet;
        std::vector<int> segments;
    } walk{this, {}};
    newLines_.clear();
    newShapes_.clear();
    newBoxes_.clear();
    // The walk only collects segments to drop and items to add; a true result asks for the whole
    // drawing to be read again.
    bool everything = VekHostWalkChanges(
        [](int segment, void* context) { static_cast<Walk*>(context)->segments.push_back(segment); },
        [](const VekViewItem* item, void* context) { static_cast<Walk*>(context)->sheet->Take(*item); }, &walk);
    changed_ = PaperBox();
    // The old shapes must go before the new ones are distributed. Drop removes by segment number,
    // and afterwards it would take the replacements as well.
    for (int segment : walk.segments) Drop(segment);
    PaperBox grown = extent_;
    for (const Line& l : newLines_) grown.Add(LineBox(l));
    for (const PaperBox& b : newBoxes_) grown.Add(b);
    // The extent may pass the grid by a quarter of its longer side before it counts as outgrown.
    // With a grid from 0 to 100, a shape reaching 130 is tolerated (limit 132.5), while one
    // reaching 140 is not (limit 135).
    double reach = std::max(grown.x1 - grown.x0, grown.y1 - grown.y0);
    bool outgrown = !extent_.any || grown.x0 < originX_ - reach / 4 || grown.y0 < originY_ - reach / 4 ||
                    grown.x1 > originX_ + columns_ * cellSize_ + reach / 4 ||
                    grown.y1 > originY_ + rows_ * cellSize_ + reach / 4;
    // A grid made for far fewer shapes would make its cells crowded: read again, which costs
    // what the shapes added since cost at most.
    bool crowded = count_ + newLines_.size() + newShapes_.size() > 4 * readCount_ + 1024;
    // After a Read of 1000 shapes, more than 5024 count as crowded. Unless the walk asked for it,
    // a full read needs new shapes as well: dropping alone leaves the grid usable.
    if (everything || ((outgrown || crowded) && (!newLines_.empty() || !newShapes_.empty()))) {
        // The old extent is kept because Read replaces it. Both together cover what vanished as
        // well as what is there now.
        PaperBox before = extent_;
        Read(&VekHostWalkDrawing, preview_);
        before.Add(extent_);
        return before;
    }
    Distribute();
    // Rebuilt from the cell boxes rather than grown, so that it can shrink after shapes are
    // dropped.
    extent_ = PaperBox();
    for (const Cell& cell : cells_) extent_.Add(cell.box);
    return changed_;
}

void Sheet::Grid(const PaperBox& extent, size_t shapes)
{
    // About eight shapes a cell at least, at most kGridCells along the longer side.
    const int along = std::clamp(static_cast<int>(std::sqrt(shapes / 8.0)), 1, kGridCells);
    // An empty sheet gets a nominal size of 1 mm, and a flat one, such as a single level line, a
    // tiny height, so that the cell size is never zero.
    double w = extent.any ? std::max(extent.x1 - extent.x0, 1e-6) : 1.0;
    double h = extent.any ? std::max(extent.y1 - extent.y0, 1e-6) : 1.0;
    // Cells are square. 800 shapes over 200 x 50 mm give 10 cells along, so 20 mm each, in 10
    // columns and ceil(2.5) = 3 rows.
    cellSize_ = std::max(w, h) / along;
    columns_ = std::max(1, static_cast<int>(std::ceil(w / cellSize_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(h / cellSize_)));
    originX_ = extent.any ? extent.x0 : 0.0;
    originY_ = extent.any ? extent.y0 : 0.0;
    cells_.assign(static_cast<size_t>(columns_) * rows_, Cell());
    // -1 means that no segment has been noted in the cell; Distribute restores this value when it
    // is done.
    stamp_.assign(cells_.size(), -1);
}

size_t Sheet::CellOf(double x, double y) const
{
    // Points outside the grid land in the nearest edge cell. Clamping comes before the conversion,
    // so a far-off point cannot overflow the int.
    int c = static_cast<int>(std::clamp((x - originX_) / cellSize_, 0.0, columns_ - 1.0));
    int r = static_cast<int>(std::clamp((y - originY_) / cellSize_, 0.0, rows_ - 1.0));
    return static_cast<size_t>(r) * columns_ + c;
}

bool Sheet::Beyond(double x, double y) const
{
    // Tells which points CellOf had to pull in from outside; a cell holding such shapes is drawn,
    // not sketched.
    return x < originX_ || y < originY_ || x > originX_ + columns_ * cellSize_ || y > originY_ + rows_ * cellSize_;
}

// Ink along the line, spread over the samples it crosses.
void Sheet::AddInk(Cell& cell, size_t index, double x1, double y1, double x2, double y2, double weight) const
{
    double length = std::hypot(x2 - x1, y2 - y1);
    double sample = cellSize_ / kSketch;
    // With samples of 2 mm a line of 5 mm makes 3 pieces of 1.67 mm, each credited to the sample
    // under its middle.
    int pieces = std::clamp(static_cast<int>(length / sample) + 1, 1, kSketch * 2);
    // The cell's lower left corner from its index: with 10 columns, index 23 is column 3, row 2.
    double cx0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
    double cy0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
    for (int i = 0; i < pieces; ++i) {
        double t = (i + 0.5) / pieces;
        // A line belongs wholly to one cell though it may stick out of it; the ink outside goes to
        // the nearest edge sample.
        int sx = std::clamp(static_cast<int>((x1 + (x2 - x1) * t - cx0) / sample), 0, kSketch - 1);
        int sy = std::clamp(static_cast<int>((y1 + (y2 - y1) * t - cy0) / sample), 0, kSketch - 1);
        // A quarter of a sample is the least length counted, so that dots and very short lines
        // still leave a mark.
        cell.ink[sy * kSketch + sx] += static_cast<float>(weight * std::max(length, sample * 0.25) / pieces);
    }
}

void Sheet::AddInkOf(Cell& cell, size_t index, const Shape& shape) const
{
    const float* d = shape.d;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc: {
        // Along the curve, a chord at a time.
        double start = shape.kind == Kind::Arc ? d[3] : 0.0, sweep = shape.kind == Kind::Arc ? d[4] : 2 * kPi;
        // Radius times sweep is the curve's length, so chords are about one sample long until the
        // cap is reached.
        int chords = std::clamp(static_cast<int>(d[2] * sweep / (cellSize_ / kSketch)) + 1, 1, 4 * kSketch);
        for (int i = 0; i < chords; ++i) {
            double a = start + sweep * i / chords, b = start + sweep * (i + 1) / chords;
            AddInk(cell, index, d[0] + d[2] * std::cos(a), d[1] + d[2] * std::sin(a), d[0] + d[2] * std::cos(b),
                   d[1] + d[2] * std::sin(b), 1.0);
        }
        break;
    }
    case Kind::Triangle:
        // A triangle counts as a line from its first corner to the middle of the opposite side.
        AddInk(cell, index, d[0], d[1], (d[2] + d[4]) / 2, (d[3] + d[5]) / 2, 1.0);
        break;
    case Kind::Dot:
        // A line of no length, which AddInk raises to its minimum.
        AddInk(cell, index, d[0], d[1], d[0], d[1], 1.0);
        break;
    case Kind::Text: {
        // Text is drawn lighter than lines: a third of its length.
        double width = TextWidthEm(Text(shape.text)) * d[3] / kCapHeight;
        AddInk(cell, index, d[0], d[1], d[0] + width * std::cos(d[2]), d[1] + width * std::sin(d[2]), 0.3);
        break;
    }
    }
}

void Sheet::Distribute()
{
    // Every shape's cell first, so that each cell's lists are allocated once: many small
    // reallocations are slow with the heap of wine.
    auto isLong = [&](const PaperBox& box) { return std::max(box.x1 - box.x0, box.y1 - box.y0) >= cellSize_; };
    // Each shape goes to just one cell, that of its middle, so nothing is drawn twice; the cell's
    // box, not its square, tells how far its shapes reach.
    std::vector<uint32_t> lineCells(newLines_.size()), shapeCells(newShapes_.size());
    // Two counters per cell, lines at 2c and other shapes at 2c + 1. Long shapes are counted too,
    // so the reserved space may exceed what is needed.
    std::vector<uint32_t> counts(cells_.size() * 2, 0);
    for (size_t i = 0; i < newLines_.size(); ++i) {
        const Line& l = newLines_[i];
        lineCells[i] = static_cast<uint32_t>(CellOf((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2));
        counts[lineCells[i] * 2]++;
    }
    for (size_t i = 0; i < newShapes_.size(); ++i) {
        const PaperBox& box = newBoxes_[i];
        shapeCells[i] = static_cast<uint32_t>(CellOf((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2));
        counts[shapeCells[i] * 2 + 1]++;
    }
    for (size_t c = 0; c < cells_.size(); ++c) {
        if (counts[c * 2]) cells_[c].lines.reserve(cells_[c].lines.size() + counts[c * 2]);
        if (counts[c * 2 + 1]) cells_[c].shapes.reserve(cells_[c].shapes.size() + counts[c * 2 + 1]);
    }
    // The cells of each segment, noted once per run of its shapes in a cell.
    std::vector<std::pair<int, uint32_t>> held;
    auto note = [&](int segment, uint32_t cell) {
        // Negative segments are not tracked, so Drop cannot remove them. The stamp remembers only
        // the last segment in a cell, so segments that alternate there are noted more than once;
        // Drop removes such repeats.
        if (segment < 0 || stamp_[cell] == segment) return;
        stamp_[cell] = segment;
        held.emplace_back(segment, cell);
    };
    for (size_t i = 0; i < newLines_.size(); ++i) {
        const Line& l = newLines_[i];
        uint32_t index = lineCells[i];
        Cell& cell = cells_[index];
        PaperBox box = LineBox(l);
        cell.box.Add(box);
        changed_.Add(box);
        // Long lines would smear over a single cell's sketch, so they are kept apart, leave no ink
        // and are drawn singly at any scale.
        if (isLong(box)) {
            cell.longLines.push_back(l);
        } else {
            cell.lines.push_back(l);
            AddInk(cell, index, l.x1, l.y1, l.x2, l.y2, 1.0);
            cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
        }
        note(l.segment, index);
    }
    for (size_t i = 0; i < newShapes_.size(); ++i) {
        const Shape& s = newShapes_[i];
        const PaperBox& box = newBoxes_[i];
        uint32_t index = shapeCells[i];
        Cell& cell = cells_[index];
        cell.box.Add(box);
        changed_.Add(box);
        // Text is kept with the short shapes whatever its length, and so is sketched in far views.
        if (s.kind != Kind::Text && isLong(box)) {
            cell.longShapes.push_back(s);
        } else {
            cell.shapes.push_back(s);
            AddInkOf(cell, index, s);
            cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
        }
        note(s.segment, index);
    }
    // The stamps must not outlast this call: a segment dropped and added again later would seem
    // noted already, and its new cells would be missing from its span.
    for (const auto& [segment, cell] : held) stamp_[cell] = -1;
    for (size_t c = 0; c < cells_.size(); ++c)
        if (counts[c * 2] || counts[c * 2 + 1]) Coarsen(cells_[c]);
    // Grouped by segment into the pool (a counting sort over the segments met).
    int top = -1;
    for (const auto& h : held) top = std::max(top, h.first);
    // Spans are indexed directly by segment number; numbers not met keep an empty span.
    if (top >= 0 && static_cast<size_t>(top) >= spans_.size()) spans_.resize(static_cast<size_t>(top) + 1, {0u, 0u});
    {
        std::vector<int> segments;
        for (const auto& h : held) {
            auto& span = spans_[static_cast<size_t>(h.first)];
            // The second field serves as a counter at first, and zero marks a segment's first
            // appearance. This relies on the span being empty on arrival, which Read and Drop
            // provide.
            if (span.second == 0) segments.push_back(h.first);
            span.second++;
        }
        // Spans of the segments met start at the pool's end, in the order met.
        uint32_t offset = static_cast<uint32_t>(cellPool_.size());
        for (int segment : segments) {
            auto& span = spans_[static_cast<size_t>(segment)];
            uint32_t n = span.second;
            // The counter restarts at zero and becomes the fill position below. With 10 entries in
            // the pool, segments with 2 and 1 cells start at 10 and 12, and the pool grows to 13.
            span = {offset, 0u};
            offset += n;
        }
        cellPool_.resize(offset);
        for (const auto& h : held) {
            auto& span = spans_[static_cast<size_t>(h.first)];
            cellPool_[span.first + span.second++] = h.second;
        }
    }
    count_ += newLines_.size() + newShapes_.size();
    newLines_.clear();
    newShapes_.clear();
    newBoxes_.clear();
}

void Sheet::Drop(int segment)
{
    // A segment that has no recorded cells, for instance a new one, is nothing to drop.
    if (segment < 0 || static_cast<size_t>(segment) >= spans_.size()) return;
    auto& span = spans_[static_cast<size_t>(segment)];
    std::vector<uint32_t> cells(cellPool_.begin() + span.first, cellPool_.begin() + span.first + span.second);
    // Emptied here so that Distribute can count the segment's new cells from zero. Its old entries
    // stay in the pool until the next Read.
    span = {0u, 0u};
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (uint32_t index : cells) {
        Cell& cell = cells_[index];
        auto dropLines = [&](std::vector<Line>& lines) {
            auto end = std::remove_if(lines.begin(), lines.end(), [&](const Line& l) {
                if (l.segment != segment) return false;
                // Removed shapes count as changed too, so that the place they leave is repainted.
                changed_.Add(LineBox(l));
                return true;
            });
            count_ -= static_cast<size_t>(lines.end() - end);
            lines.erase(end, lines.end());
        };
        auto dropShapes = [&](std::vector<Shape>& shapes) {
            auto end = std::remove_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
                if (s.segment != segment) return false;
                changed_.Add(ShapeBox(s, *this));
                return true;
            });
            count_ -= static_cast<size_t>(shapes.end() - end);
            shapes.erase(end, shapes.end());
        };
        dropLines(cell.lines);
        dropLines(cell.longLines);
        dropShapes(cell.shapes);
        dropShapes(cell.longShapes);
        // Box and ink hold sums over the cell's shapes, so they are built again from those that
        // remain.
        Refresh(cell, index);
    }
}

void Sheet::Coarsen(Cell& cell)
{
    // Each coarse sample sums a square of kStep by kStep fine ones, so the total ink is kept.
    // kCoarse must divide kSketch, or the last indexes would run past the coarse array.
    constexpr int kStep = kSketch / kCoarse;
    std::fill(std::begin(cell.coarse), std::end(cell.coarse), 0.0f);
    for (int j = 0; j < kSketch; ++j)
        for (int i = 0; i < kSketch; ++i) cell.coarse[(j / kStep) * kCoarse + i / kStep] += cell.ink[j * kSketch + i];
}

void Sheet::Refresh(Cell& cell, size_t index) const
{
    // Must give what Distribute builds up shape by shape. Long shapes add to the box alone, while
    // short ones also add ink and may set beyond.
    cell.box = PaperBox();
    cell.beyond = false;
    std::fill(std::begin(cell.ink), std::end(cell.ink), 0.0f);
    for (const Line& l : cell.longLines) cell.box.Add(LineBox(l));
    for (const Shape& s : cell.longShapes) cell.box.Add(ShapeBox(s, *this));
    for (const Line& l : cell.lines) {
        cell.box.Add(LineBox(l));
        AddInk(cell, index, l.x1, l.y1, l.x2, l.y2, 1.0);
        cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    }
    for (const Shape& s : cell.shapes) {
        PaperBox box = ShapeBox(s, *this);
        cell.box.Add(box);
        AddInkOf(cell, index, s);
        cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    }
    Coarsen(cell);
}

void Sheet::AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide)
{
    Line line{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
              segment_, ink, static_cast<uint8_t>(style), wide};
    // Tested after the conversion to float, so that doubles too large for a float are dropped
    // along with infinities and NaN.
    if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) || !std::isfinite(line.y2))
        return;
    newLines_.push_back(line);
}

void Sheet::AddShape(const Shape& shape, const PaperBox& box)
{
    if (!box.any) return;
    // Shapes and boxes are parallel lists, with the box of newShapes_[i] at newBoxes_[i]; they
    // must grow together. The segment comes from the item being taken, not from the caller.
    newShapes_.push_back(shape);
    newShapes_.back().segment = segment_;
    newBoxes_.push_back(box);
}

void Sheet::AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                    const std::wstring& text)
{
    // Written as a negation so that a NaN height is refused as well.
    if (text.empty() || !(height > 0.0)) return;
    // The text is referred to by the index it gets in push_back below. Strings are only appended
    // between reads, so indexes held by older shapes stay valid.
    Shape shape{Kind::Text, ink, 0, centred, {static_cast<float>(x), static_cast<float>(y),
                static_cast<float>(angle), static_cast<float>(height), 0, 0}, static_cast<int>(texts_.size())};
    double size = height / kCapHeight;
    double width = TextWidthEm(text) * size;
    double start = centred ? -width / 2 : 0.0;
    double ax = std::cos(angle), ay = std::sin(angle);
    PaperBox box;
    // The box spans the estimated width, from a quarter em below the baseline to the cap height,
    // with its four corners turned by the angle.
    for (double dx : {start, start + width})
        for (double dy : {-0.25 * size, height})
            box.Add(x + ax * dx - ay * dy, y + ay * dx + ax * dy);
    texts_.push_back(text);
    AddShape(shape, box);
}

void Sheet::AddDimension(const VekViewItem& item, Ink ink)
{
    wchar_t number[64];
    std::swprintf(number, 64, L"%.1f", item.value);
    // A given text takes precedence over the measured value, which is shown with one decimal.
    const std::wstring value = item.text ? std::wstring(item.text) : std::wstring(number);
    const double* p = item.p;
    if (item.pointCount < 2) {
        if (item.pointCount == 1) AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double sx = p[2] - p[0], sy = p[3] - p[1];
    double length = std::hypot(sx, sy);
    // Coinciding points have no direction to divide out, so only the value is written.
    if (length == 0.0) {
        AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double ux = sx / length, uy = sy / length;
    // The normal is the direction turned a quarter to the left.
    double nx = -uy, ny = ux;
    // The third point sets the signed distance of the dimension line. Measuring (0,0) to (10,0)
    // with a third point (4,-5) gives -5, so the line runs from (0,-5) to (10,-5).
    double offset = item.pointCount > 2 ? (p[4] - p[0]) * nx + (p[5] - p[1]) * ny : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    double ax = p[0] + nx * offset, ay = p[1] + ny * offset;
    double bx = p[2] + nx * offset, by = p[3] + ny * offset;
    // Extension lines start 1 mm from the measured points and pass the dimension line by 1.5 mm;
    // in the example above, from y = -1 to -6.5. Within 1 mm there is no room for them.
    if (std::fabs(offset) > 1.0) {
        AddLine(p[0] + nx * side, p[1] + ny * side, ax + nx * side * 1.5, ay + ny * side * 1.5, ink, 0, false);
        AddLine(p[2] + nx * side, p[3] + ny * side, bx + nx * side * 1.5, by + ny * side * 1.5, ink, 0, false);
    }
    AddLine(ax, ay, bx, by, ink, 0, false);
    for (int i = 0; i < 2; ++i) {
        double tx = i == 0 ? ax : bx, ty = i == 0 ? ay : by;
        // Arrows point outwards: the tip sits on the line's end and the base lies inwards along
        // it, so the direction flips for the second end.
        double ix = i == 0 ? ux : -ux, iy = i == 0 ? uy : -uy;
        double arrowLength = item.arrows[2 * i], arrowWidth = item.arrows[2 * i + 1];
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
    double reading = Upright(std::atan2(uy, ux));
    // Up as the reader sees it, so the value always sits 0.8 mm above the line. Measured from
    // right to left, the angle of 180 degrees reads as 0, and up is still (0, 1).
    double upX = -std::sin(reading), upY = std::cos(reading);
    AddText((ax + bx) / 2 + upX * 0.8, (ay + by) / 2 + upY * 0.8, reading, item.height, true, ink, value);
}

void Sheet::Take(const VekViewItem& item)
{
    // AddLine and AddShape stamp this on what they store, so it is set before anything is added.
    segment_ = item.segment;
    Ink ink = preview_ ? Ink::Preview : Ink::Figure;
    bool wide = !preview_ && item.segmentType == VEK_SEGMENT_FIGURE;
    const double* p = item.p;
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
        double a0 = std::atan2(p[3] - p[1], p[2] - p[0]);
        // The sweep runs counter-clockwise from the start point to the end point. From 170 to -170
        // degrees the difference is -340, which becomes 20; equal angles mean a full circle.
        double sweep = std::fmod(std::atan2(p[5] - p[1], p[4] - p[0]) - a0, 2.0 * kPi);
        if (sweep < 0.0) sweep += 2.0 * kPi;
        if (sweep == 0.0) sweep = 2.0 * kPi;
        Shape arc{Kind::Arc, ink, static_cast<uint8_t>(item.style), wide,
                  {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[6]),
                   static_cast<float>(a0), static_cast<float>(sweep), 0}};
        PaperBox box;
        // Points along the arc itself give a tighter box than ShapeBox, so the extent and the cell
        // follow the visible part of the curve.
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
        // A missing text becomes an empty one, which AddText ignores.
        AddText(p[0], p[1], item.angle, item.height, false, ink, item.text ? item.text : L"");
        break;
    }
}

void Sheet::Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const
{
    PaperBox area = view.Visible();
    if (!area.Intersects(clip)) return;
    // From here on only the overlap of view and clip counts.
    area = PaperBox{std::max(area.x0, clip.x0), std::max(area.y0, clip.y0), std::min(area.x1, clip.x1),
                    std::min(area.y1, clip.y1), true};
    Painter painter(canvas, view, *this);
    const double k = view.pixelsPerMm;
    auto lineInArea = [&](const Line& l) {
        // Compares bounding ranges only, so a slanting line that just misses a corner may still be
        // drawn.
        return !(std::max(l.x1, l.x2) < area.x0 || std::min(l.x1, l.x2) > area.x1 ||
                 std::max(l.y1, l.y2) < area.y0 || std::min(l.y1, l.y2) > area.y1);
    };
    // Cells of 20 mm are sketched at 1 pixel per mm, where they are 20 pixels wide, and drawn
    // shape by shape from 1.2 on.
    const bool sketch = cellSize_ * k < kSketchPixels;
    painter.SetFar(sketch);
    for (size_t index = 0; index < cells_.size(); ++index) {
        const Cell& cell = cells_[index];
        // The box is tested rather than the cell's square, since shapes may reach into
        // neighbouring cells.
        if (!cell.box.Intersects(area)) continue;
        for (const Line& l : cell.longLines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.longShapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
        double x0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
        double y0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
        // A cell at the edge of the grid may hold shapes added beyond it since: those are drawn.
        if (sketch && !cell.beyond) {
            // Very small cells need only the coarse samples, which saves visiting the fine ones.
            if (cellSize_ * k <= kCoarsePixels) painter.Sketch(cell.coarse, kCoarse, x0, y0, cellSize_);
            else painter.Sketch(cell.ink, kSketch, x0, y0, cellSize_);
            continue;
        }
        for (const Line& l : cell.lines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.shapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
    }
}
