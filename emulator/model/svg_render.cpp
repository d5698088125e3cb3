// The open drawing as an SVG picture of the paper: both frames at their origins and scales, in
// millimetres, y upwards on paper (downwards in SVG), with a white margin around the content.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// A number to three decimals without trailing zeros, as "%.3f" writes it.
void PutNum(std::string& out, double v)
{
    char buffer[64];
    char* end = buffer;
    // to_chars gives the digits "%.3f" gives; beyond 1e15 and for what is not finite, printf
    // itself keeps its own way with them.
    if (std::isfinite(v) && std::fabs(v) < 1e15) {
        end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3).ptr;
    } else {
        std::snprintf(buffer, 32, "%.3f", v);
        end = buffer + std::strlen(buffer);
    }
    // The loop stops at the decimal point, so zeros of the whole part stay: "100.000" becomes
    // "100." and then "100", and "1.500" becomes "1.5".
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    // A tiny negative such as -0.0004 is rounded to "-0.000" and cut to "-0"; it is written as a
    // plain 0.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out += '0';
    else
        out.append(buffer, end);
}

// Going byte by byte is enough for UTF-8, because the bytes of a multi-byte character are never
// equal to these ASCII ones.
void PutEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(const std::wstring& text)
{
    double em = 0.0;
    // For example, "12.5" counts 4 x 0.58 = 2.32 em. The sum serves only the extent, so a rough
    // value will do.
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
    // An SVG text-anchor value, "start" or "middle"; Text looks at its first letter to place the
    // measured box.
    const char* anchor;
    const char* colour;
    std::wstring text;
};

struct Extent {
    Vec2 min, max;
    // Until this is set, min and max are mere zeros and not a measured point.
    bool any = false;
};

// Takes the shapes in paper millimetres. Measuring, it finds only their extent; writing, it writes
// them flipped into the file after the header for the extent measured before, a part at a time.
class Picture {
public:
    // Without a file the shape methods stop once they have extended the extent. Finish writes
    // through file_, so it may be called only on a picture made with a file.
    Picture() = default;
    Picture(model::ReplacingFile& file, const Extent& extent) : file_(&file)
    {
        // A drawing with nothing to show gets an area of 100 by 100 mm, which the margins make 120
        // by 120.
        double x0 = 0.0, y0 = 0.0, x1 = 100.0, y1 = 100.0;
        if (extent.any) {
            x0 = extent.min.x;
            y0 = extent.min.y;
            x1 = extent.max.x;
            y1 = extent.max.y;
        }
        double w = x1 - x0 + 2 * kMargin;
        double h = y1 - y0 + 2 * kMargin;
        // Shapes are written with x and -y; the view box puts the content inside the margin.
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        PutNum(out_, w);
        out_ += "mm\" height=\"";
        PutNum(out_, h);
        out_ += "mm\" viewBox=\"";
        PutNum(out_, x0 - kMargin);
        out_ += ' ';
        // The top edge of the view is the highest paper y, negated, less the margin. Content from
        // y 0 to 50 gives a start of -60 and a height of 70, so the view ends at 10, one margin
        // below the content.
        PutNum(out_, -y1 - kMargin);
        out_ += ' ';
        PutNum(out_, w);
        out_ += ' ';
        PutNum(out_, h);
        out_ += "\" font-family=\"";
        out_ += kFont;
        // SVG paints in document order, so the white background has to come before the shapes.
        out_ += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n<rect x=\"";
        PutNum(out_, x0 - kMargin);
        out_ += "\" y=\"";
        PutNum(out_, -y1 - kMargin);
        out_ += "\" width=\"";
        PutNum(out_, w);
        out_ += "\" height=\"";
        PutNum(out_, h);
        out_ += "\" fill=\"#ffffff\"/>\n";
    }

    const Extent& Measured() const { return extent_; }

    void Line(Vec2 a, Vec2 b, const Stroke& s)
    {
        // Only the centre line is measured; half the stroke width falls within the margin.
        Extend(a);
        Extend(b);
        if (!file_)
            return;
        out_ += "<line x1=\"";
        X(a);
        out_ += "\" y1=\"";
        Y(a);
        out_ += "\" x2=\"";
        X(b);
        out_ += "\" y2=\"";
        Y(b);
        out_ += '"';
        Attributes(s);
        End();
    }

    void Circle(Vec2 c, double r, const Stroke& s)
    {
        Extend({c.x - r, c.y - r});
        Extend({c.x + r, c.y + r});
        if (!file_)
            return;
        out_ += "<circle cx=\"";
        X(c);
        out_ += "\" cy=\"";
        Y(c);
        out_ += "\" r=\"";
        PutNum(out_, r);
        out_ += "\" fill=\"none\"";
        Attributes(s);
        End();
    }

    // Counter-clockwise on paper from a to b about c.
    void Arc(Vec2 c, Vec2 a, Vec2 b, double r, const Stroke& s)
    {
        double a0 = std::atan2(a.y - c.y, a.x - c.x);
        // The difference of two atan2 results may be negative, and fmod keeps the sign. From 170
        // to -170 degrees it is -340, which the step below turns into the 20 degrees actually
        // travelled.
        double sweep = std::fmod(std::atan2(b.y - c.y, b.x - c.x) - a0, 2.0 * kPi);
        if (sweep < 0.0)
            sweep += 2.0 * kPi;
        // Equal end directions mean the full circle. It needs a circle element, because an SVG arc
        // whose end points coincide is not drawn.
        if (sweep == 0.0) {
            Circle(c, r, s);
            return;
        }
        // Seventeen samples stand in for the exact extremes. On a nearly full turn they lie 22.5
        // degrees apart, so an extreme can be missed by about 2 percent of the radius: 1.9 mm at a
        // radius of 100 mm, which the margin takes up.
        for (int i = 0; i <= 16; ++i) {
            double t = a0 + sweep * i / 16.0;
            Extend({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
        if (!file_)
            return;
        // With y pointing down, the counter-clockwise turn of the paper is SVG's negative one.
        out_ += "<path d=\"M ";
        X(a);
        out_ += ' ';
        Y(a);
        out_ += " A ";
        PutNum(out_, r);
        out_ += ' ';
        PutNum(out_, r);
        // The middle number is the large-arc flag. Two arcs of this radius join the same points in
        // the same direction of turn, and beyond half a turn the longer one is meant.
        out_ += sweep > kPi ? " 0 1 0 " : " 0 0 0 ";
        X(b);
        out_ += ' ';
        Y(b);
        out_ += "\" fill=\"none\"";
        Attributes(s);
        End();
    }

    // Inside this class the name hides the free function Dot, the scalar product. The mark is a
    // filled disc of fixed size, so only the colour of the stroke is used.
    void Dot(Vec2 p, const Stroke& s)
    {
        Extend(p);
        if (!file_)
            return;
        out_ += "<circle cx=\"";
        X(p);
        out_ += "\" cy=\"";
        Y(p);
        out_ += "\" r=\"0.4\" fill=\"";
        out_ += s.colour;
        out_ += '"';
        End();
    }

    void Triangle(Vec2 a, Vec2 b, Vec2 c, const char* colour)
    {
        Extend(a);
        Extend(b);
        Extend(c);
        if (!file_)
            return;
        out_ += "<polygon points=\"";
        X(a);
        out_ += ',';
        Y(a);
        out_ += ' ';
        X(b);
        out_ += ',';
        Y(b);
        out_ += ' ';
        X(c);
        out_ += ',';
        Y(c);
        out_ += "\" fill=\"";
        out_ += colour;
        out_ += '"';
        End();
    }

    void Text(const Label& label)
    {
        // Written as a negation so that a NaN height is turned away along with zero and negative
        // ones.
        if (label.text.empty() || !(label.height > 0.0))
            return;
        // SVG sizes a font by its em, while the label gives the height of its capitals: 2.5 mm
        // becomes a font size of about 3.47.
        double size = label.height / kCapHeight;
        double width = TextWidthEm(label.text) * size;
        double start = label.anchor[0] == 'm' ? -width / 2 : 0.0;
        Vec2 along = {std::cos(label.angle), std::sin(label.angle)};
        Vec2 up = {-along.y, along.x};
        // The four corners of the turned text box are measured, from a quarter em below the
        // baseline, for descenders, up to the character height.
        for (double dx : {start, start + width})
            for (double dy : {-0.25 * size, label.height})
                Extend(Add(label.at, Add(Mul(along, dx), Mul(up, dy))));
        if (!file_)
            return;
        out_ += "<text x=\"";
        X(label.at);
        out_ += "\" y=\"";
        Y(label.at);
        out_ += "\" font-size=\"";
        PutNum(out_, size);
        out_ += "\" text-anchor=\"";
        out_ += label.anchor;
        out_ += "\" fill=\"";
        out_ += label.colour;
        out_ += '"';
        if (label.angle != 0.0) {
            out_ += " transform=\"rotate(";
            // A positive SVG angle turns clockwise on screen, a paper angle the other way, hence
            // the minus: 30 degrees is written as -30. Turning about the anchor point keeps the
            // label in place.
            PutNum(out_, -label.angle * 180.0 / kPi);
            out_ += ' ';
            X(label.at);
            out_ += ' ';
            Y(label.at);
            out_ += ")\"";
        }
        out_ += '>';
        PutEscaped(out_, model::ToUtf8(label.text));
        out_ += "</text>\n";
        HandOn(kPartBytes);
    }

    // Writes the end of the picture; false when any part could not be written.
    bool Finish()
    {
        // HandOn ignores what Write returns, so the last Write, which adds nothing, is the one
        // whose result is passed on.
        out_ += "</svg>\n";
        HandOn(0);
        return file_->Write({});
    }

private:
    // Text is handed to the file in parts of about this size.
    static constexpr size_t kPartBytes = 4 << 20;

    void X(Vec2 p) { PutNum(out_, p.x); }
    void Y(Vec2 p) { PutNum(out_, -p.y); }

    void Attributes(const Stroke& s)
    {
        out_ += " stroke=\"";
        out_ += s.colour;
        out_ += "\" stroke-width=\"";
        PutNum(out_, s.width);
        out_ += '"';
        // With no dash pattern for the style the attribute is left out, and SVG then draws a solid
        // line.
        if (const LineStyleDashes* dashes = DashesOf(s.style)) {
            out_ += " stroke-dasharray=\"";
            for (int i = 0; i < dashes->parts; ++i) {
                if (i)
                    out_ += ' ';
                PutNum(out_, dashes->mm[i]);
            }
            out_ += '"';
        }
    }

    void End()
    {
        out_ += "/>\n";
        HandOn(kPartBytes);
    }

    // Hands the gathered text over once there is enough of it; a limit of 0 hands over whatever is
    // left.
    void HandOn(size_t atLeast)
    {
        if (out_.size() < atLeast)
            return;
        file_->Write(out_);
        out_.clear();
    }

    void Extend(Vec2 p)
    {
        // A single NaN or infinite coordinate would otherwise spoil the page size for the whole
        // picture.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        // The first point sets both corners. Starting from the zeros would pull the paper's origin
        // into every extent.
        if (!extent_.any) {
            extent_.min = extent_.max = p;
            extent_.any = true;
            return;
        }
        extent_.min = {std::fmin(extent_.min.x, p.x), std::fmin(extent_.min.y, p.y)};
        extent_.max = {std::fmax(extent_.max.x, p.x), std::fmax(extent_.max.y, p.y)};
    }

    model::ReplacingFile* file_ = nullptr;
    std::string out_;
    Extent extent_;
};

// Where a frame's coordinates lie on paper.
struct Paper {
    Vec2 origin;
    double scale;
    // The origin is added before scaling, so it counts in the frame's own units: origin 100,
    // coordinate 20 and scale 0.5 give 60 mm.
    Vec2 operator()(Vec2 c) const { return Mul(Add(origin, c), scale); }
};

// A reading direction that is never upside down.
double Upright(double angle)
{
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0)
        a += 2.0 * kPi;
    // Directions pointing left are turned by half a turn: 135 degrees becomes -45 and 270 becomes
    // 90, while 90 stays. The small tolerance keeps rounding from flipping the text of vertical
    // lines.
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

void DrawDimension(Picture& picture, const model::Dimension& d, const Paper& paper, bool preview)
{
    const char* ink = preview ? kPreviewInk : kDimensionInk;
    const Stroke thin = {ink, kThinLine, 0};
    wchar_t number[64];
    std::swprintf(number, 64, L"%.1f", model::MeasureOf(d));
    const std::wstring value = d.text.empty() ? std::wstring(number) : d.text;
    // Character and arrow sizes are paper millimetres and are not multiplied by the frame's scale,
    // unlike the points.
    double height = d.charSize[0];
    // With one point there is no line to draw, so just the value is put there; with none, nothing
    // is drawn.
    if (d.points.size() < 2) {
        if (!d.points.empty())
            picture.Text({paper(d.points[0]), 0.0, height, "start", ink, value});
        return;
    }
    Vec2 p1 = paper(d.points[0]);
    Vec2 p2 = paper(d.points[1]);
    Vec2 span = Sub(p2, p1);
    double length = Length(span);
    // Coinciding points have no direction, and the division below would be by zero.
    if (length == 0.0) {
        picture.Text({p1, 0.0, height, "start", ink, value});
        return;
    }
    Vec2 u = Mul(span, 1.0 / length);
    Vec2 n = {-u.y, u.x};
    // The signed distance of the third point from the measured line, along its normal n. For
    // points (0,0), (40,0) and (15,-8) it is -8, so the dimension line runs from (0,-8) to
    // (40,-8). Without a third point it lies on the measured points.
    double offset = d.points.size() > 2 ? Dot(Sub(paper(d.points[2]), p1), n) : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    Vec2 a = Add(p1, Mul(n, offset));
    Vec2 b = Add(p2, Mul(n, offset));
    // Extension lines start 1 mm off the measured point and end 1.5 mm beyond the dimension line:
    // at an offset of -8 they run from -1 to -9.5. Within 1 mm there is no room for the gap, so
    // they are left out.
    if (std::fabs(offset) > 1.0) {
        picture.Line(Add(p1, Mul(n, side * 1.0)), Add(a, Mul(n, side * 1.5)), thin);
        picture.Line(Add(p2, Mul(n, side * 1.0)), Add(b, Mul(n, side * 1.5)), thin);
    }
    picture.Line(a, b, thin);
    for (int i = 0; i < 2; ++i) {
        Vec2 tip = i == 0 ? a : b;
        // The tips sit on the ends of the dimension line and the bodies point back along it, so
        // the second arrow needs the opposite direction.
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
    // Taken from the reading direction and not from n, because Upright may have turned it; the
    // value thus stands 0.8 mm above the line as the reader sees it.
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
        // A radius is a length, so it takes the scale but not the origin.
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
        // The box is dereferenced unchecked: an element of this kind must hold its dimension, and
        // a comment element its comment.
        DrawDimension(picture, *e.dimension, paper, preview);
        break;
    case ElementKind::Comment: {
        const model::Comment& c = *e.comment;
        // The angle is used as stored, without Upright, and the character height stays in paper
        // millimetres whatever the frame's scale.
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
    // Indexed by frame - 1, so a segment's frame must be 1 or 2.
    const Paper papers[2] = {{d.origins[0], d.scale}, {d.origins[1], d.frameScale}};
    auto draw = [&](Picture& picture) {
        // Previews go second so that they are painted over the drawing's own segments.
        for (bool previews : {false, true})
            for (const auto& [id, segment] : previews ? d.previews : d.segments)
                for (const Element& e : segment.elements)
                    DrawElement(picture, e, papers[segment.frame - 1], previews, segment.type);
    };
    // Measured first, so that the picture is written as it is drawn, never whole in memory.
    Picture measure;
    draw(measure);
    model::ReplacingFile file(path);
    Picture picture(file, measure.Measured());
    draw(picture);
    // Commit is reached only if every part was written; after a failed write it is not called.
    return picture.Finish() && file.Commit() ? VEK_OK : VEK_FAILURE;
}
