#include "painter.h"

#include "model/line_styles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFigureLine = 0.35; // mm
constexpr double kThinLine = 0.18;   // dimensions and previews
constexpr const wchar_t* kFont = L"NanumGothic";
// Sketched ink: a pixel crossed by one line shows kInkShade / (1 + kInkScale) of its colour, a
// dense hatching at most kInkShade.
constexpr double kInkShade = 0.5;
constexpr double kFarLineShade = 0.6;
constexpr double kInkScale = 3.0;
constexpr int kMaxCurveSteps = 8192;
constexpr double kLargestGlyph = 2048.0; // em in pixels
constexpr double kOutlineEm = 256.0;     // larger texts are filled outlines
constexpr double kWidestOwnStroke = 4.0;  // pixels
// Lines are cut at whole steps of this many pixels along them: views a little apart then cut
// them at the same points, and GDI+ draws their edges alike.
constexpr double kCutStep = 8192.0;

using Line = SheetLine;
using Shape = SheetShape;
using Kind = ShapeKind;

Gdiplus::Color GdiColour(uint32_t rgb)
{
    return Gdiplus::Color(255, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}


} // namespace

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(std::wstring_view text)
{
    double em = 0.0;
    for (wchar_t c : text) em += c < 0x80 ? (c == L' ' ? 0.3 : 0.58) : 1.0;
    return em;
}

uint32_t InkColour(Ink ink)
{
    switch (ink) {
    case Ink::Figure: return 0x000000;
    case Ink::Dimension: return 0x1f3a93;
    case Ink::Preview: return 0xd81b60;
    }
    return 0;
}

void Painter::SetFar(bool distant)
{
    strength_ = distant ? static_cast<float>(kFarLineShade) : 1.0f;
}

double Painter::WidthPixels(bool wide) const
{
    return (wide ? kFigureLine : kThinLine) * k_;
}

double InkReach(double pixelsPerMm)
{
    return std::max(1.0, kFigureLine * pixelsPerMm) / 2 + 2.0;
}

double Painter::Margin() const
{
    return 64.0 + Reach();
}

Gdiplus::Pen& Painter::PenOf(Ink ink, bool wide)
{
    auto& pen = pens_[static_cast<int>(ink) * 2 + (wide ? 1 : 0)];
    if (!pen) {
        float width = static_cast<float>(std::max(1.0, WidthPixels(wide)));
        pen = std::make_unique<Gdiplus::Pen>(GdiColour(InkColour(ink)), width);
        pen->SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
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
    // Kept from one repaint to the next: making a font costs milliseconds under wine. Sizes come
    // in quarter pixels from the zooms seen; a long session's worth is forgotten at once.
    // Never destroyed: GDI+ is shut down before static objects go.
    static auto& fonts = *new std::map<int, std::unique_ptr<Gdiplus::Font>>();
    int key = static_cast<int>(std::lround(pixels * 4.0f));
    if (fonts.size() > 256 && !fonts.count(key)) fonts.clear();
    auto& font = fonts[key];
    if (!font)
        font = std::make_unique<Gdiplus::Font>(kFont, key / 4.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return *font;
}

void Painter::Sketch(const float* ink, int samples, double x0, double y0, double size)
{
    constexpr int kSpan = static_cast<int>(kSketchPixels) + 3;
    constexpr int kMaxSamples = kSketchSamples;
    float pixels[kSpan][kSpan];
    const double left = std::floor(view_.ScreenX(x0)), top = std::floor(view_.ScreenY(y0 + size));
    const double step = size / samples;
    int column[kMaxSamples] = {}, row[kMaxSamples] = {};
    const int n = std::min(samples, kMaxSamples);
    for (int i = 0; i < n; ++i) {
        column[i] = std::clamp(static_cast<int>(view_.ScreenX(x0 + (i + 0.5) * step) - left), 0, kSpan - 1);
        row[i] = std::clamp(static_cast<int>(view_.ScreenY(y0 + (i + 0.5) * step) - top), 0, kSpan - 1);
    }
    const uint32_t colour = InkColour(Ink::Figure);
    auto alphaOf = [&](float mm) {
        double length = mm * k_; // pixels of line in the pixel
        return static_cast<float>(kInkShade * length / (length + kInkScale));
    };
    if (step * k_ >= 1.0) {
        // Every sample a pixel of its own (the cells of a far view): no sums needed.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (ink[j * samples + i] > 0.0f)
                    canvas_.Blend(static_cast<int>(left) + column[i], static_cast<int>(top) + row[j], colour,
                                  alphaOf(ink[j * samples + i]));
        return;
    }
    const int right = column[n - 1], bottom = row[0];
    for (int py = 0; py <= bottom; ++py)
        std::fill(pixels[py], pixels[py] + right + 1, 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) pixels[row[j]][column[i]] += ink[j * samples + i];
    for (int py = 0; py <= bottom; ++py)
        for (int px = 0; px <= right; ++px)
            if (pixels[py][px] > 0.0f)
                canvas_.Blend(static_cast<int>(left) + px, static_cast<int>(top) + py, colour, alphaOf(pixels[py][px]));
}

void Painter::DrawLine(const Line& line)
{
    double x1 = view_.ScreenX(line.x1), y1 = view_.ScreenY(line.y1);
    double x2 = view_.ScreenX(line.x2), y2 = view_.ScreenY(line.y2);
    double reach = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    uint32_t colour = InkColour(line.ink);
    if (reach < 1.5) {
        canvas_.Blend(static_cast<int>((x1 + x2) / 2), static_cast<int>((y1 + y2) / 2), colour, 0.7f);
        return;
    }
    double pattern[kMaxDashParts];
    const bool solid = DashPattern(line.style, pattern) == 1;
    if (WidthPixels(line.wide) <= 1.5 && solid) {
        canvas_.HairLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2), colour, strength_);
        return;
    }
    double t0 = 0.0, t1 = 1.0;
    if (!ClipToView(x1, y1, x2, y2, t0, t1)) return;
    // The cut moves out to whole steps along the line (whole dash periods for a dashed one), so
    // that a part of the view painted alone cuts the line where a repaint of all of it does, and
    // dashes keep their places along the whole line.
    const double length = std::hypot(x2 - x1, y2 - y1);
    double quantum = kCutStep;
    if (!solid) {
        double period = 0.0;
        for (int i = 0; i < DashPattern(line.style, pattern); ++i) period += pattern[i];
        quantum = period * std::ceil(kCutStep / period);
    }
    const double from = std::floor(t0 * length / quantum) * quantum;
    const double to = std::min(length, std::ceil(t1 * length / quantum) * quantum);
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    const Gdiplus::PointF ends[2] = {
        {static_cast<float>(x1 + ux * from), static_cast<float>(y1 + uy * from)},
        {static_cast<float>(x1 + ux * to), static_cast<float>(y1 + uy * to)}};
    Stroke(ends, 2, line.ink, line.wide, line.style, from);
}

int Painter::DashPattern(int style, double* pattern) const
{
    pattern[0] = 1e300;
    const LineStyleDashes* dash = DashesOf(style);
    if (!dash) return 1;
    for (int i = 0; i < dash->parts; ++i) {
        pattern[i] = dash->mm[i] * k_;
        // Gaps narrower than a couple of pixels would not show: drawn solid.
        if (i % 2 == 1 && pattern[i] < 2.0) {
            pattern[0] = 1e300;
            return 1;
        }
    }
    return dash->parts;
}

// A polyline with the pen of the ink, width and line style, dashes starting `phase` pixels into
// their pattern: each dash a piece of its own.
void Painter::Stroke(const Gdiplus::PointF* points, size_t count, Ink ink, bool wide, int style, double phase)
{
    double pattern[kMaxDashParts];
    const int parts = DashPattern(style, pattern);
    double period = 0.0;
    for (int i = 0; i < parts; ++i) period += pattern[i];
    // Where in the pattern the stroke starts.
    int part = 0;
    double left = pattern[0];
    if (parts > 1) {
        double into = std::fmod(phase, period);
        while (into >= pattern[part]) {
            into -= pattern[part];
            part = (part + 1) % parts;
        }
        left = pattern[part] - into;
    }
    piece_.clear();
    for (size_t i = 1; i < count; ++i) {
        double ax = points[i - 1].X, ay = points[i - 1].Y, bx = points[i].X, by = points[i].Y;
        double length = std::hypot(bx - ax, by - ay);
        double at = 0.0;
        while (at < length) {
            double run = std::min(left, length - at);
            if (part % 2 == 0) {
                double t0 = at / length, t1 = (at + run) / length;
                if (piece_.empty())
                    piece_.push_back(Gdiplus::PointF(static_cast<float>(ax + (bx - ax) * t0),
                                                     static_cast<float>(ay + (by - ay) * t0)));
                piece_.push_back(Gdiplus::PointF(static_cast<float>(ax + (bx - ax) * t1),
                                                 static_cast<float>(ay + (by - ay) * t1)));
            }
            at += run;
            left -= run;
            if (left <= 0.0) {
                if (part % 2 == 0) Piece(ink, wide);
                part = (part + 1) % parts;
                left = pattern[part];
            }
        }
    }
    Piece(ink, wide);
}

// Draws piece_ and empties it. Up to a few pixels wide it is drawn with hairlines side by side
// (GDI+ pens cost about a hundred times as much under wine); wider, with a GDI+ pen.
void Painter::Piece(Ink ink, bool wide)
{
    if (piece_.size() < 2) {
        piece_.clear();
        return;
    }
    const double width = std::max(1.0, WidthPixels(wide));
    if (width > kWidestOwnStroke) {
        canvas_.Graphics().DrawLines(&PenOf(ink, wide), piece_.data(), static_cast<INT>(piece_.size()));
        piece_.clear();
        return;
    }
    const uint32_t colour = InkColour(ink);
    for (size_t i = 1; i < piece_.size(); ++i) {
        double ax = piece_[i - 1].X, ay = piece_[i - 1].Y, bx = piece_[i].X, by = piece_[i].Y;
        double length = std::hypot(bx - ax, by - ay);
        if (width <= 1.5 || length <= 0.0) {
            canvas_.HairLine(piece_[i - 1].X, piece_[i - 1].Y, piece_[i].X, piece_[i].Y, colour, strength_);
            continue;
        }
        double nx = -(by - ay) / length, ny = (bx - ax) / length;
        int lines = static_cast<int>(std::ceil(width));
        for (int l = 0; l < lines; ++l) {
            double o = -(width - 1.0) / 2 + (width - 1.0) * l / std::max(1, lines - 1);
            canvas_.HairLine(static_cast<float>(ax + nx * o), static_cast<float>(ay + ny * o),
                             static_cast<float>(bx + nx * o), static_cast<float>(by + ny * o), colour);
        }
    }
    piece_.clear();
}

// Where a line crosses the view with a margin (Liang-Barsky): the part from t0 to t1 of it, so
// that GDI+ never gets far-off points.
bool Painter::ClipToView(double x1, double y1, double x2, double y2, double& t0, double& t1) const
{
    const double margin = Margin();
    const double bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    t0 = 0.0;
    t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - bounds[0], bounds[2] - x1, y1 - bounds[1], bounds[3] - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// The points of a circle or arc (screen pixels; angles counter-clockwise on paper) that lie near
// the view, as runs of a polyline close enough to the curve that no pixel tells them apart. Only
// the part of the curve that can be seen is walked, so that huge radii cost what small ones do;
// GDI+ then only ever gets straight lines of moderate coordinates.
void Painter::CurveRuns(double cx, double cy, double r, double start, double sweep)
{
    runs_.clear();
    const double margin = Margin();
    const double bx0 = -margin, by0 = -margin, bx1 = view_.width + margin, by1 = view_.height + margin;
    double nearX = std::clamp<double>(cx, bx0, bx1) - cx, nearY = std::clamp<double>(cy, by0, by1) - cy;
    double farX = std::max(std::fabs(bx0 - cx), std::fabs(bx1 - cx));
    double farY = std::max(std::fabs(by0 - cy), std::fabs(by1 - cy));
    if (std::hypot(nearX, nearY) > r || std::hypot(farX, farY) < r) return;
    // The angles under which the box is seen from the centre, unless the centre lies in it.
    const bool around = cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1;
    double lo = start, hi = start + sweep;
    if (!around) {
        double reference = std::atan2(-((by0 + by1) / 2 - cy), (bx0 + bx1) / 2 - cx);
        lo = hi = reference;
        for (double x : {bx0, bx1})
            for (double y : {by0, by1}) {
                double a = std::remainder(std::atan2(-(y - cy), x - cx) - reference, 2 * kPi);
                lo = std::min(lo, reference + a);
                hi = std::max(hi, reference + a);
            }
    }
    // A chord strays r (1 - cos(step / 2)) from the curve: at most a fifth of a pixel. The chords'
    // ends lie at whole steps from the start, wherever the view is, so that a part of the view
    // painted alone gets the chords a repaint of all of it does.
    double step = std::min(0.5, std::sqrt(1.6 / std::max<double>(r, 1e-3)));
    const double chord = 2.0 * r * std::sin(step / 2);
    for (int turn = around ? 0 : -1; turn <= (around ? 0 : 1); ++turn) {
        double a0 = std::max(start, lo + turn * 2 * kPi), a1 = std::min(start + sweep, hi + turn * 2 * kPi);
        if (a1 <= a0) continue;
        double from = std::floor((a0 - start) / step / 64) * 64, to = std::ceil((a1 - start) / step / 64) * 64;
        to = std::min(to, from + kMaxCurveSteps);
        size_t first = runs_.size();
        for (double i = from; i <= to; ++i) {
            double t = std::min(start + step * i, start + sweep);
            runs_.push_back(Gdiplus::PointF(static_cast<float>(cx + r * std::cos(t)),
                                            static_cast<float>(cy - r * std::sin(t))));
        }
        runStarts_.push_back(first);
        runPhases_.push_back(from * chord);
    }
}

void Painter::Curve(const Shape& shape, double cx, double cy, double r, double start, double sweep)
{
    runStarts_.clear();
    runPhases_.clear();
    CurveRuns(cx, cy, r, start, sweep);
    runStarts_.push_back(runs_.size());
    for (size_t run = 0; run + 1 < runStarts_.size(); ++run) {
        size_t from = runStarts_[run], to = runStarts_[run + 1];
        if (to - from >= 2) Stroke(&runs_[from], to - from, shape.ink, shape.wide, shape.style, runPhases_[run]);
    }
}

// Fills the polygon, cut to the view first (Sutherland-Hodgman) so that GDI+ never sees far-off
// corners.
void Painter::FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink)
{
    const float margin = 8.0f;
    const float bounds[4] = {-margin, -margin, view_.width + margin, view_.height + margin};
    std::vector<Gdiplus::PointF> cut;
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
    if (polygon.size() >= 3)
        canvas_.Graphics().FillPolygon(&BrushOf(ink), polygon.data(), static_cast<INT>(polygon.size()));
}

void Painter::Text(const Shape& shape)
{
    const std::wstring& text = texts_[static_cast<size_t>(shape.text)];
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
        canvas_.HairLine(sx + ux * start, sy + uy * start, sx + ux * (start + static_cast<float>(width)),
                         sy + uy * (start + static_cast<float>(width)), InkColour(shape.ink) | 0x808080);
        return;
    }
    if (em > kLargestGlyph) {
        // Far larger than the view: the box the text fills, not glyphs GDI+ would render for ages.
        float w = static_cast<float>(width), h = static_cast<float>(height);
        float vx = -uy, vy = ux; // up on screen
        Gdiplus::PointF a(sx + ux * start, sy + uy * start);
        Gdiplus::PointF corners[4] = {a, {a.X + ux * w, a.Y + uy * w}, {a.X + ux * w - vx * h, a.Y + uy * w - vy * h},
                                      {a.X - vx * h, a.Y - vy * h}};
        for (int i = 0; i < 4; ++i)
            canvas_.HairLine(corners[i].X, corners[i].Y, corners[(i + 1) % 4].X, corners[(i + 1) % 4].Y,
                             InkColour(shape.ink));
        return;
    }
    Gdiplus::Graphics& g = canvas_.Graphics();
    if (em > kOutlineEm) {
        Outline(shape, text, em, sx, sy, angle);
        return;
    }
    Gdiplus::Font& font = FontOfSize(static_cast<float>(em));
    Gdiplus::FontFamily family;
    font.GetFamily(&family);
    float ascent = static_cast<float>(em) * family.GetCellAscent(Gdiplus::FontStyleRegular) /
                   std::max<float>(1.0f, family.GetEmHeight(Gdiplus::FontStyleRegular));
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    if (shape.wide) {
        Gdiplus::RectF box;
        g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), format, &box);
        start = -box.Width / 2;
    }
    g.TranslateTransform(sx, sy);
    g.RotateTransform(static_cast<float>(-angle * 180.0 / kPi));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(start, -ascent), format,
                 &BrushOf(shape.ink));
    g.ResetTransform();
}

// A large text as the outlines of its glyphs, made at a moderate size and scaled, then filled:
// what that costs depends on the part of the view the glyphs cover, not on their size, where
// GDI+ renders large glyphs whole first.
void Painter::Outline(const Shape& shape, const std::wstring& text, double em, float sx, float sy, double angle)
{
    static auto& family = *new Gdiplus::FontFamily(kFont);
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    const float size = static_cast<float>(kOutlineEm);
    const float ascent = size * family.GetCellAscent(Gdiplus::FontStyleRegular) /
                         std::max<float>(1.0f, family.GetEmHeight(Gdiplus::FontStyleRegular));
    Gdiplus::GraphicsPath path;
    path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, Gdiplus::FontStyleRegular, size,
                   Gdiplus::PointF(0.0f, -ascent), format);
    float start = 0.0f;
    if (shape.wide) {
        Gdiplus::RectF box;
        path.GetBounds(&box);
        start = -(box.X + box.Width / 2);
    }
    Gdiplus::Matrix place;
    place.Translate(sx, sy);
    place.Rotate(static_cast<float>(-angle * 180.0 / kPi));
    place.Scale(static_cast<float>(em / kOutlineEm), static_cast<float>(em / kOutlineEm));
    place.Translate(start, 0.0f);
    path.Transform(&place);
    canvas_.Graphics().FillPath(&BrushOf(shape.ink), &path);
}

void Painter::DrawShape(const Shape& shape)
{
    const double* d = shape.d;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc: {
        double cx = view_.ScreenX(d[0]), cy = view_.ScreenY(d[1]);
        double r = d[2] * k_;
        double start = shape.kind == Kind::Arc ? d[3] : 0.0;
        double sweep = shape.kind == Kind::Arc ? d[4] : 2 * kPi;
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
        int steps = std::clamp(static_cast<int>(std::ceil(2 * kPi / std::sqrt(1.6 / r))), 8, kMaxCurveSteps);
        for (int i = 0; i < steps; ++i)
            disc.push_back(Gdiplus::PointF(X(d[0]) + r * static_cast<float>(std::cos(2 * kPi * i / steps)),
                                           Y(d[1]) + r * static_cast<float>(std::sin(2 * kPi * i / steps))));
        FillClipped(std::move(disc), shape.ink);
        break;
    }
    case Kind::Triangle: {
        Gdiplus::PointF corners[3] = {{X(d[0]), Y(d[1])}, {X(d[2]), Y(d[3])}, {X(d[4]), Y(d[5])}};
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
