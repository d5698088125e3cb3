#include "support/sheet_like.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/drawing_fixture.h"

namespace testdrawing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes a generated drawing's shapes, given in paper millimetres, into a drawing: the title
// frame's as they are and the figure's at the figure's scale, or both into frame 1 of a sheet at
// an offset. Counts shapes as the drawing window does.
class SheetWriter {
public:
    SheetWriter(Json& drawing, bool composed, double scale, double x, double y)
        : drawing_(drawing), composed_(composed), scale_(scale), x_(x), y_(y) {}
    ~SheetWriter() { Flush(); }
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Starts a segment of the type (0 figure, 1 dimension, 2 comment) in the title or figure frame.
    void Begin(bool title, int type)
    {
        Flush();
        title_ = title;
        type_ = type;
    }
    int Count() const { return count_; }

    void LineAt(double x1, double y1, double x2, double y2, int style = 0)
    {
        Json line = Line(X(x1), Y(y1), X(x2), Y(y2));
        if (style != 0) line["style"] = style;
        Put(std::move(line), 1);
    }
    // Counter-clockwise from angle `from` to `to` (radians).
    void ArcAt(double cx, double cy, double r, double from, double to)
    {
        Put(Arc(X(cx), Y(cy), X(cx + r * std::cos(from)), Y(cy + r * std::sin(from)), X(cx + r * std::cos(to)),
                Y(cy + r * std::sin(to)), Length(r)),
            1);
    }
    void CircleAt(double cx, double cy, double r) { Put(Circle(X(cx), Y(cy), Length(r)), 1); }
    // Measures a to b, its line `offset` mm to the left of a to b.
    void DimensionAt(double ax, double ay, double bx, double by, double offset)
    {
        double length = std::hypot(bx - ax, by - ay);
        double nx = -(by - ay) / length, ny = (bx - ax) / length;
        Json a = Json::array({X(ax), Y(ay)}), b = Json::array({X(bx), Y(by)});
        Json at = Json::array({X((ax + bx) / 2 + nx * offset), Y((ay + by) / 2 + ny * offset)});
        Put(Dimension(16, std::move(a), std::move(b), std::move(at)), 6);
    }
    void Note(const std::string& text, double x, double y, double height)
    {
        Put(Comment(text, X(x), Y(y), height, height * 1.6), 1);
    }

private:
    bool Paper() const { return composed_ || title_; }
    double X(double x) const { return composed_ ? x_ + x : Paper() ? x : x / scale_; }
    double Y(double y) const { return composed_ ? y_ + y : Paper() ? y : y / scale_; }
    double Length(double v) const { return Paper() ? v : v / scale_; }
    void Put(Json element, int shapes)
    {
        elements_.push_back(std::move(element));
        count_ += shapes;
    }
    void Flush()
    {
        if (elements_.empty()) return;
        AddSegment(drawing_, composed_ || !title_ ? 1 : 2, type_, std::move(elements_));
        elements_ = Json::array();
    }

    Json& drawing_;
    bool composed_;
    double scale_, x_, y_;
    bool title_ = true;
    int type_ = 0;
    int count_ = 0;
    Json elements_ = Json::array();
};

bool AtHalfScale(int index) { return index % 3 == 2; }

void TitleFrame(SheetWriter& w, int index)
{
    auto box = [&](double x0, double y0, double x1, double y1) {
        w.LineAt(x0, y0, x1, y0);
        w.LineAt(x1, y0, x1, y1);
        w.LineAt(x1, y1, x0, y1);
        w.LineAt(x0, y1, x0, y0);
    };
    w.Begin(true, 0);
    box(0, 0, 420, 297);
    box(10, 10, 410, 287);
    for (int i = 1; i < 8; ++i) {
        w.LineAt(10 + i * 50, 0, 10 + i * 50, 10);
        w.LineAt(10 + i * 50, 287, 10 + i * 50, 297);
    }
    for (int j = 1; j < 5; ++j) {
        w.LineAt(0, 10 + j * 55.4, 10, 10 + j * 55.4);
        w.LineAt(410, 10 + j * 55.4, 420, 10 + j * 55.4);
    }
    box(250, 10, 410, 66);
    for (double y : {24.0, 38.0, 52.0}) w.LineAt(250, y, 410, y);
    for (double x : {290.0, 350.0}) w.LineAt(x, 10, x, 52);
    w.Begin(true, 2);
    w.Note("부품도  PART DRAWING " + std::to_string(index + 1), 254, 56, 5.0);
    w.Note("한빛설계사무소", 254, 42, 3.5);
    w.Note(AtHalfScale(index) ? "척도 1:2" : "척도 1:1", 294, 28, 3.5);
    w.Note("도번 T-" + std::to_string(1000 + index), 354, 28, 3.5);
    w.Note("설계", 254, 14, 2.5);
    w.Note("검도", 294, 14, 2.5);
    w.Note("2026-12-18", 354, 14, 2.5);
}

struct Region {
    double x0, y0, x1, y1;
};

// 45-degree hatching of the region at that spacing.
void Hatch(SheetWriter& w, const Region& r, double spacing)
{
    for (double c = r.x0 - r.y1 + spacing / 2; c < r.x1 - r.y0; c += spacing) {
        // Points with x - y = c inside the region.
        double xa = std::max(r.x0, r.y0 + c), xb = std::min(r.x1, r.y1 + c);
        if (xb > xa) w.LineAt(xa, xa - c, xb, xb - c);
    }
}

// One part in its cell: a filleted outline, holes with centre lines, hidden edges, a slot, a
// profiled edge and dimensions. Returns the region left for its hatched section.
Region Part(SheetWriter& w, std::mt19937& random, const Region& cell)
{
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    double cw = cell.x1 - cell.x0, ch = cell.y1 - cell.y0;
    double x0 = cell.x0 + uniform(0.08, 0.14) * cw, x1 = cell.x1 - uniform(0.08, 0.14) * cw;
    double y0 = cell.y0 + uniform(0.2, 0.26) * ch, y1 = cell.y1 - uniform(0.08, 0.14) * ch;
    double r = uniform(1.5, 5.0);
    w.Begin(false, 0);
    w.LineAt(x0 + r, y0, x1 - r, y0);
    w.LineAt(x1, y0 + r, x1, y1 - r);
    w.LineAt(x1 - r, y1, x0 + r, y1);
    w.LineAt(x0, y1 - r, x0, y0 + r);
    w.ArcAt(x1 - r, y0 + r, r, -kPi / 2, 0);
    w.ArcAt(x1 - r, y1 - r, r, 0, kPi / 2);
    w.ArcAt(x0 + r, y1 - r, r, kPi / 2, kPi);
    w.ArcAt(x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
    double w3 = (x1 - x0) / 3, h2 = (y1 - y0) / 2;
    for (int i = 0; i < 3; ++i) {
        double hx = x0 + w3 * (i + 0.5), hy = y0 + h2 * 1.45;
        double hr = uniform(0.8, std::min(w3, h2) * 0.3);
        w.CircleAt(hx, hy, hr);
        w.LineAt(hx - hr - 2.5, hy, hx + hr + 2.5, hy, 5);
        w.LineAt(hx, hy - hr - 2.5, hx, hy + hr + 2.5, 5);
    }
    double hidden = y0 + h2 * uniform(0.8, 1.1);
    w.LineAt(x0, hidden, x1, hidden, 2);
    w.LineAt(x0, hidden + 1.7, x1, hidden + 1.7, 2);
    // A slot with round ends on the right half.
    double sy = y0 + h2 * 0.45, sr = std::min(h2 * 0.18, 3.0), sx0 = x0 + w3 * 2, sx1 = x1 - r - sr;
    w.LineAt(sx0, sy - sr, sx1, sy - sr);
    w.LineAt(sx0, sy + sr, sx1, sy + sr);
    w.ArcAt(sx1, sy, sr, -kPi / 2, kPi / 2);
    w.ArcAt(sx0, sy, sr, kPi / 2, 3 * kPi / 2);
    // A profiled edge below the part, as a cam or a cast surface.
    double amplitude = uniform(0.6, 1.6), waves = uniform(2.0, 5.0), base = y0 - ch * 0.06;
    for (int i = 0; i < 60; ++i) {
        double t0 = i / 60.0, t1 = (i + 1) / 60.0;
        w.LineAt(x0 + (x1 - x0) * t0, base + amplitude * std::sin(t0 * waves * 2 * kPi),
                 x0 + (x1 - x0) * t1, base + amplitude * std::sin(t1 * waves * 2 * kPi));
    }
    w.Begin(false, 1);
    w.DimensionAt(x0, y1, x1, y1, 5.0);
    w.DimensionAt(x0, y0, x0, y1, 5.0);
    w.DimensionAt(x0 + w3 * 0.5, y0 + h2 * 1.45, x0 + w3 * 1.5, y0 + h2 * 1.45, 4.0);
    w.Begin(false, 2);
    char note[64];
    std::snprintf(note, sizeof note, "R%.1f 모서리", r);
    w.Note(note, x0, y0 - ch * 0.16, 2.5);
    return Region{x0 + 1.0, y0 + 1.0, x0 + w3 * 2 - 2.0, hidden - 1.0};
}

void WriteSheetLike(SheetWriter& w, int index, int shapes)
{
    std::mt19937 random(7919u * static_cast<unsigned>(index) + 17u);
    TitleFrame(w, index);
    // The figure: a long centre line through the whole field and parts in a grid of cells.
    w.Begin(false, 0);
    w.LineAt(15, 176.3, 405, 176.3, 5);
    const int columns = 6, rows = 3;
    const double fx0 = 20, fy0 = 72, fx1 = 400, fy1 = 282;
    std::vector<Region> sections;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            double cw = (fx1 - fx0) / columns, ch = (fy1 - fy0) / rows;
            Region cell{fx0 + column * cw, fy0 + row * ch, fx0 + (column + 1) * cw, fy0 + (row + 1) * ch};
            sections.push_back(Part(w, random, cell));
        }
    // The rest of the shapes go into the sections' hatching.
    w.Begin(false, 0);
    for (size_t i = 0; i < sections.size(); ++i) {
        const Region& s = sections[i];
        int left = std::max(8, (shapes - w.Count()) / static_cast<int>(sections.size() - i));
        double spacing = std::max(0.15, (s.x1 - s.x0 + s.y1 - s.y0) / left);
        Hatch(w, s, spacing);
    }
}

} // namespace

Json SheetLikeDrawing(int index, int shapes)
{
    double scale = AtHalfScale(index) ? 0.5 : 1.0;
    Json d = EmptyDrawing(scale, 1.0);
    {
        SheetWriter w(d, false, scale, 0.0, 0.0);
        WriteSheetLike(w, index, shapes);
    }
    return d;
}

void AddSheetLikeContent(Json& sheet, int index, double x, double y, int shapes)
{
    SheetWriter w(sheet, true, 1.0, x, y);
    WriteSheetLike(w, index, shapes);
}

bool WriteComposedSheet(const std::wstring& path, int count, int columns, long long* elements)
{
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    Json head = EmptyDrawing();
    head.erase("frames");
    std::string text = head.dump();
    text.pop_back(); // the closing brace: the frames follow
    std::fputs(text.c_str(), out);
    std::fputs(",\"frames\":[{\"frame\":1,\"origin\":[0.0,0.0],\"segments\":[", out);
    bool first = true;
    long long written = 0;
    for (int i = 0; i < count; ++i) {
        Json one = EmptyDrawing();
        AddSheetLikeContent(one, i, (i % columns) * kComposedCellWidth, -(i / columns) * kComposedCellHeight);
        for (const Json& segment : FrameOf(one, 1)["segments"]) {
            if (!first) std::fputc(',', out);
            first = false;
            std::fputs(segment.dump().c_str(), out);
            written += static_cast<long long>(segment["elements"].size());
        }
    }
    std::fputs("]},{\"frame\":2,\"origin\":[0.0,0.0],\"segments\":[]}]}\n", out);
    if (elements) *elements = written;
    const bool ok = !std::ferror(out);
    return std::fclose(out) == 0 && ok;
}

} // namespace testdrawing
