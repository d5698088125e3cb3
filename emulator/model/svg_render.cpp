// The open drawing as an SVG picture of the paper: both frames at their origins and scales, in
// millimetres, y upwards on paper (downwards in SVG), with a white margin around the content.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/VekLib.h"
#include "model/file_io.h"
#include "model/geometry.h"
#include "model/host_drawing_api.h"
#include "model/line_styles.h"
#include "model/model.h"
#include "model/text.h"

namespace {

using model::Element;
using model::ElementKind;
using model::Vec2;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMargin = 10.0;        // mm of white around the content
constexpr double kCapHeight = 0.72;     // cap height of the font, in em
constexpr double kFigureLine = 0.35;    // mm
constexpr double kThinLine = 0.18;      // dimensions and previews
constexpr const char* kInk = "#000000";
constexpr const char* kDimensionInk = "#1f3a93";
constexpr const char* kPreviewInk = "#d81b60";
constexpr const char* kFont = "NanumGothic, sans-serif";

Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Mul(Vec2 a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::hypot(a.x, a.y); }

std::string Num(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(const std::wstring& text)
{
    double em = 0.0;
    for (wchar_t c : text)
        em += c < 0x80 ? (c == L' ' ? 0.3 : 0.58) : 1.0;
    return em;
}

struct Stroke {
    const char* colour;
    double width;
    int style; // line style number: 2 dashed, 5 dash-dot, anything else solid
};

struct Label {
    Vec2 at;        // on paper
    double angle;   // radians, on paper
    double height;  // character height, mm
    const char* anchor;
    const char* colour;
    std::wstring text;
};

// Collects the shapes in paper millimetres and their extent, then writes them flipped.
class Picture {
public:
    void Line(Vec2 a, Vec2 b, const Stroke& s)
    {
        Extend(a);
        Extend(b);
        shapes_.push_back("<line x1=\"" + X(a) + "\" y1=\"" + Y(a) + "\" x2=\"" + X(b) +
                          "\" y2=\"" + Y(b) + "\"" + Attributes(s) + "/>");
    }

    void Circle(Vec2 c, double r, const Stroke& s)
    {
        Extend({c.x - r, c.y - r});
        Extend({c.x + r, c.y + r});
        shapes_.push_back("<circle cx=\"" + X(c) + "\" cy=\"" + Y(c) + "\" r=\"" + Num(r) +
                          "\" fill=\"none\"" + Attributes(s) + "/>");
    }

    // Counter-clockwise on paper from a to b about c.
    void Arc(Vec2 c, Vec2 a, Vec2 b, double r, const Stroke& s)
    {
        double a0 = std::atan2(a.y - c.y, a.x - c.x);
        double sweep = std::fmod(std::atan2(b.y - c.y, b.x - c.x) - a0, 2.0 * kPi);
        if (sweep < 0.0)
            sweep += 2.0 * kPi;
        if (sweep == 0.0) {
            Circle(c, r, s);
            return;
        }
        for (int i = 0; i <= 16; ++i) {
            double t = a0 + sweep * i / 16.0;
            Extend({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
        // With y pointing down, the counter-clockwise turn of the paper is SVG's negative one.
        shapes_.push_back("<path d=\"M " + X(a) + " " + Y(a) + " A " + Num(r) + " " + Num(r) +
                          " 0 " + (sweep > kPi ? "1" : "0") + " 0 " + X(b) + " " + Y(b) +
                          "\" fill=\"none\"" + Attributes(s) + "/>");
    }

    void Dot(Vec2 p, const Stroke& s)
    {
        Extend(p);
        double r = 0.4;
        shapes_.push_back("<circle cx=\"" + X(p) + "\" cy=\"" + Y(p) + "\" r=\"" + Num(r) +
                          "\" fill=\"" + s.colour + "\"/>");
    }

    void Triangle(Vec2 a, Vec2 b, Vec2 c, const char* colour)
    {
        Extend(a);
        Extend(b);
        Extend(c);
        shapes_.push_back("<polygon points=\"" + X(a) + "," + Y(a) + " " + X(b) + "," + Y(b) +
                          " " + X(c) + "," + Y(c) + "\" fill=\"" + colour + "\"/>");
    }

    void Text(const Label& label)
    {
        if (label.text.empty() || !(label.height > 0.0))
            return;
        double size = label.height / kCapHeight;
        double width = TextWidthEm(label.text) * size;
        double start = label.anchor[0] == 'm' ? -width / 2 : 0.0;
        Vec2 along = {std::cos(label.angle), std::sin(label.angle)};
        Vec2 up = {-along.y, along.x};
        for (double dx : {start, start + width})
            for (double dy : {-0.25 * size, label.height})
                Extend(Add(label.at, Add(Mul(along, dx), Mul(up, dy))));
        std::string rotate;
        if (label.angle != 0.0)
            rotate = " transform=\"rotate(" + Num(-label.angle * 180.0 / kPi) + " " + X(label.at) +
                     " " + Y(label.at) + ")\"";
        shapes_.push_back("<text x=\"" + X(label.at) + "\" y=\"" + Y(label.at) +
                          "\" font-size=\"" + Num(size) + "\" text-anchor=\"" + label.anchor +
                          "\" fill=\"" + label.colour + "\"" + rotate + ">" +
                          Escape(model::ToUtf8(label.text)) + "</text>");
    }

    std::string Svg() const
    {
        double x0 = 0.0, y0 = 0.0, x1 = 100.0, y1 = 100.0;
        if (any_) {
            x0 = min_.x;
            y0 = min_.y;
            x1 = max_.x;
            y1 = max_.y;
        }
        double w = x1 - x0 + 2 * kMargin;
        double h = y1 - y0 + 2 * kMargin;
        // Shapes were written with x and -y; the view box puts the content inside the margin.
        std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(w) + "mm\" height=\"" +
               Num(h) + "mm\" viewBox=\"" + Num(x0 - kMargin) + " " + Num(-y1 - kMargin) + " " +
               Num(w) + " " + Num(h) + "\" font-family=\"" + kFont +
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        svg += "<rect x=\"" + Num(x0 - kMargin) + "\" y=\"" + Num(-y1 - kMargin) + "\" width=\"" +
               Num(w) + "\" height=\"" + Num(h) + "\" fill=\"#ffffff\"/>\n";
        for (const std::string& shape : shapes_)
            svg += shape + "\n";
        svg += "</svg>\n";
        return svg;
    }

private:
    static std::string X(Vec2 p) { return Num(p.x); }
    static std::string Y(Vec2 p) { return Num(-p.y); }

    static std::string Attributes(const Stroke& s)
    {
        std::string a = " stroke=\"" + std::string(s.colour) + "\" stroke-width=\"" +
                        Num(s.width) + "\"";
        if (const LineStyleDashes* dashes = DashesOf(s.style)) {
            a += " stroke-dasharray=\"";
            for (int i = 0; i < dashes->parts; ++i)
                a += (i ? " " : "") + Num(dashes->mm[i]);
            a += "\"";
        }
        return a;
    }

    void Extend(Vec2 p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        if (!any_) {
            min_ = max_ = p;
            any_ = true;
            return;
        }
        min_ = {std::fmin(min_.x, p.x), std::fmin(min_.y, p.y)};
        max_ = {std::fmax(max_.x, p.x), std::fmax(max_.y, p.y)};
    }

    std::vector<std::string> shapes_;
    Vec2 min_, max_;
    bool any_ = false;
};

// Where a frame's coordinates lie on paper.
struct Paper {
    Vec2 origin;
    double scale;
    Vec2 operator()(Vec2 c) const { return Mul(Add(origin, c), scale); }
};

// A reading direction that is never upside down.
double Upright(double angle)
{
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0)
        a += 2.0 * kPi;
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

void DrawDimension(Picture& picture, const model::Dimension& d, const Paper& paper, bool preview)
{
    const char* ink = preview ? kPreviewInk : kDimensionInk;
    const Stroke thin = {ink, kThinLine, 0};
    wchar_t number[64];
    std::swprintf(number, 64, L"%.1f", model::MeasureOf(d));
    const std::wstring value = d.text.empty() ? std::wstring(number) : d.text;
    double height = d.charSize[0];
    if (d.points.size() < 2) {
        if (!d.points.empty())
            picture.Text({paper(d.points[0]), 0.0, height, "start", ink, value});
        return;
    }
    Vec2 p1 = paper(d.points[0]);
    Vec2 p2 = paper(d.points[1]);
    Vec2 span = Sub(p2, p1);
    double length = Length(span);
    if (length == 0.0) {
        picture.Text({p1, 0.0, height, "start", ink, value});
        return;
    }
    Vec2 u = Mul(span, 1.0 / length);
    Vec2 n = {-u.y, u.x};
    double offset = d.points.size() > 2 ? Dot(Sub(paper(d.points[2]), p1), n) : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    Vec2 a = Add(p1, Mul(n, offset));
    Vec2 b = Add(p2, Mul(n, offset));
    if (std::fabs(offset) > 1.0) {
        picture.Line(Add(p1, Mul(n, side * 1.0)), Add(a, Mul(n, side * 1.5)), thin);
        picture.Line(Add(p2, Mul(n, side * 1.0)), Add(b, Mul(n, side * 1.5)), thin);
    }
    picture.Line(a, b, thin);
    for (int i = 0; i < 2; ++i) {
        Vec2 tip = i == 0 ? a : b;
        Vec2 inward = i == 0 ? u : Mul(u, -1.0);
        double arrowLength = d.arrows[static_cast<size_t>(i)][0];
        double arrowWidth = d.arrows[static_cast<size_t>(i)][1];
        if (arrowLength > 0.0 && arrowWidth > 0.0) {
            Vec2 base = Add(tip, Mul(inward, arrowLength));
            picture.Triangle(tip, Add(base, Mul(n, arrowWidth / 2)),
                             Add(base, Mul(n, -arrowWidth / 2)), ink);
        }
    }
    double reading = Upright(std::atan2(u.y, u.x));
    Vec2 up = {-std::sin(reading), std::cos(reading)};
    Vec2 at = Add(Mul(Add(a, b), 0.5), Mul(up, 0.8));
    picture.Text({at, reading, height, "middle", ink, value});
}

void DrawElement(Picture& picture, const Element& e, const Paper& paper, bool preview, int type)
{
    const char* ink = preview ? kPreviewInk : kInk;
    const Stroke stroke = {ink, preview ? kThinLine : (type == VEK_SEGMENT_FIGURE ? kFigureLine : kThinLine),
                           e.style};
    const auto& g = e.g;
    switch (e.kind) {
    case ElementKind::Line:
        picture.Line(paper({g[0], g[1]}), paper({g[2], g[3]}), stroke);
        break;
    case ElementKind::Circle:
        picture.Circle(paper({g[0], g[1]}), g[2] * paper.scale, stroke);
        break;
    case ElementKind::Arc:
        picture.Arc(paper({g[0], g[1]}), paper({g[2], g[3]}), paper({g[4], g[5]}),
                    g[6] * paper.scale, stroke);
        break;
    case ElementKind::Point:
        picture.Dot(paper({g[0], g[1]}), stroke);
        break;
    case ElementKind::Polyline:
    case ElementKind::Rectangle: {
        std::vector<model::Primitive> lines;
        model::AppendPrimitives(e, lines);
        for (const model::Primitive& p : lines)
            picture.Line(paper({p.d[0], p.d[1]}), paper({p.d[2], p.d[3]}), stroke);
        break;
    }
    case ElementKind::Dimension:
        DrawDimension(picture, *e.dimension, paper, preview);
        break;
    case ElementKind::Comment: {
        const model::Comment& c = *e.comment;
        picture.Text({paper(c.at), c.angle, c.charSize[0], "start", ink, c.text});
        break;
    }
    }
}

} // namespace

extern "C" VEKAPI int VekHostRenderSvg(const wchar_t* path)
{
    if (!path)
        return VEK_FAILURE;
    const model::Drawing& d = model::Open();
    const Paper papers[2] = {{d.origins[0], d.scale}, {d.origins[1], d.frameScale}};
    Picture picture;
    for (bool previews : {false, true})
        for (const auto& [id, segment] : previews ? d.previews : d.segments)
            for (const Element& e : segment.elements)
                DrawElement(picture, e, papers[segment.frame - 1], previews, segment.type);
    return model::WriteFileReplacing(path, picture.Svg()) ? VEK_OK : VEK_FAILURE;
}
