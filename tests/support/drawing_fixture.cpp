#include "support/drawing_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cwctype>
#include <random>

#include "model/host_drawing_api.h"

namespace testdrawing {
namespace {

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::wstring SafeName(const std::string& name)
{
    std::wstring safe;
    for (char c : name)
        safe += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<wchar_t>(c) : L'_';
    return safe;
}

std::wstring SamePathForm(const std::wstring& path)
{
    std::wstring form = path;
    for (wchar_t& c : form)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return form;
}

Json NumberList(std::initializer_list<double> values)
{
    Json list = Json::array();
    for (double v : values)
        list.push_back(v);
    return list;
}

} // namespace

TestFolder::TestFolder()
{
    static int made = 0;
    std::wstring name = L"tilomer-test";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += L"-" + SafeName(test->test_suite_name()) + L"-" + SafeName(test->name());
    name += L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    path_ = TempFolder() + L"\\" + name;
    DeleteTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        ADD_FAILURE() << "cannot create the test folder " << Utf8FromWide(path_);
}

TestFolder::~TestFolder()
{
    DeleteTree(path_);
}

std::wstring TestFolder::File(const std::wstring& name) const
{
    return path_ + L"\\" + name;
}

Json EmptyDrawing(double scale, double frameScale)
{
    return Json{{"format", "vek-drawing"},
                {"version", 3},
                {"scale", scale},
                {"frameScale", frameScale},
                {"frames",
                 Json::array({Json{{"frame", 1}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}},
                              Json{{"frame", 2}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}}})}};
}

Json& FrameOf(Json& drawing, int frame)
{
    for (Json& f : drawing["frames"])
        if (f.value("frame", 0) == frame)
            return f;
    drawing["frames"].push_back(Json{{"frame", frame}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}});
    return drawing["frames"].back();
}

void SetOrigin(Json& drawing, int frame, double x, double y)
{
    FrameOf(drawing, frame)["origin"] = NumberList({x, y});
}

Json& AddSegment(Json& drawing, int frame, int type, Json elements, Json attributes)
{
    Json segment = Json{{"type", type}, {"elements", std::move(elements)}};
    if (!attributes.empty())
        segment["attributes"] = std::move(attributes);
    Json& segments = FrameOf(drawing, frame)["segments"];
    segments.push_back(std::move(segment));
    return segments.back();
}

Json Line(double x1, double y1, double x2, double y2)
{
    return Json{{"line", NumberList({x1, y1, x2, y2})}};
}

Json Circle(double cx, double cy, double r)
{
    return Json{{"circle", NumberList({cx, cy, r})}};
}

Json Arc(double cx, double cy, double x1, double y1, double x2, double y2, double r)
{
    return Json{{"arc", NumberList({cx, cy, x1, y1, x2, y2, r})}};
}

Json PointElement(double x, double y)
{
    return Json{{"point", NumberList({x, y})}};
}

Json Rectangle(double x1, double y1, double x2, double y2)
{
    return Json{{"rectangle", NumberList({x1, y1, x2, y2})}};
}

Json Dimension(int kind, Json a, Json b, Json at, int mode, double measure)
{
    return Json{{"dimension",
                 Json{{"kind", kind},
                      {"measure", measure},
                      {"mode", mode},
                      {"charSize", NumberList({2.5, 2.5, 1.0})},
                      {"arrows", Json::array({NumberList({3.0, 1.0}), NumberList({3.0, 1.0})})},
                      {"points", Json::array({std::move(a), std::move(b), std::move(at)})}}}};
}

Json Comment(const std::string& text, double x, double y, double height, double step)
{
    return Json{{"comment",
                 Json{{"kind", 33},
                      {"text", text},
                      {"at", NumberList({x, y})},
                      {"angle", 0.0},
                      {"placement", 0},
                      {"charSize", NumberList({height, height, 0.0, step})}}}};
}

void AddBenchmarkContent(Json& d)
{
    for (int s = 0; s < 25; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) {
            double x = s * 10.0 + k;
            elements.push_back(k % 10 == 0 ? Circle(x, k, 3.0) : Line(x, 0, x + 5, k));
        }
        AddSegment(d, 1, 0, elements);
    }
    for (int c = 0; c < 20; ++c) {
        AddSegment(d, 1, 2, Json::array({Comment("note " + std::to_string(c), c * 12.0, -20.0)}));
        AddSegment(d, 1, 1, Json::array({Dimension(16, {c * 10.0, 0.0}, {c * 10.0 + 10, 0.0}, {c * 10.0 + 5, -5.0})}));
    }
    for (int s = 0; s < 5; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) elements.push_back(Line(k, s * 5.0, k + 1, s * 5.0 + 5));
        AddSegment(d, 2, 0, elements);
        AddSegment(d, 2, 2, Json::array({Comment("title " + std::to_string(s), 0, s * 5.0)}));
    }
}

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
        Json a = NumberList({X(ax), Y(ay)}), b = NumberList({X(bx), Y(by)});
        Json at = NumberList({X((ax + bx) / 2 + nx * offset), Y((ay + by) / 2 + ny * offset)});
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

void WriteDrawing(const std::wstring& path, const Json& drawing)
{
    std::string text = drawing.dump(2);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << Utf8FromWide(path);
        return;
    }
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        ADD_FAILURE() << "cannot write " << Utf8FromWide(path);
    CloseHandle(file);
}

void OpenDrawing(const std::wstring& path)
{
    if (VekHostOpenDrawing(path.c_str()) != 0)
        ADD_FAILURE() << "the host cannot open " << Utf8FromWide(path);
}

void OpenDrawing(const std::wstring& path, const Json& drawing)
{
    WriteDrawing(path, drawing);
    OpenDrawing(path);
}

Json DumpDrawing()
{
    std::wstring path = TempFolder() + L"\\tilomer-dump-" + std::to_wstring(GetCurrentProcessId()) +
                        L".json";
    if (VekHostDumpDrawing(path.c_str()) != 0) {
        ADD_FAILURE() << "the host cannot dump the open drawing";
        return Json();
    }
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
    Json dump = Json::parse(text, nullptr, false);
    if (dump.is_discarded()) {
        ADD_FAILURE() << "the dump is not JSON";
        return Json();
    }
    return dump;
}

std::vector<Json> DumpSegments(const Json& dump, int frame)
{
    std::vector<Json> segments;
    if (!dump.contains("frames"))
        return segments;
    for (const Json& f : dump["frames"]) {
        int number = f.value("frame", 0);
        if (frame != 0 && number != frame)
            continue;
        for (Json s : f["segments"]) {
            s["frame"] = number;
            segments.push_back(std::move(s));
        }
    }
    return segments;
}

std::vector<Json> SegmentsFromSource(const Json& dump, const std::wstring& source, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame)) {
        bool match = source.empty()
                         ? !s.contains("source") || s["source"].is_null()
                         : s.contains("source") && s["source"].is_string() &&
                               SamePathForm(WideFromUtf8(s["source"].get<std::string>())) ==
                                   SamePathForm(source);
        if (match)
            found.push_back(std::move(s));
    }
    return found;
}

std::vector<Json> SegmentsOfType(const Json& dump, int type, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame))
        if (s.value("type", -1) == type)
            found.push_back(std::move(s));
    return found;
}

namespace {

enum class Which { All, FromFile, Own };

PaperExtent FrameExtent(const Json& drawing, int frame, Which which, const std::string& pathEnd = "")
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    PaperExtent box = {kLargest, kLargest, -kLargest, -kLargest};
    const double scale = frame == 1 ? drawing["scale"].get<double>() : drawing["frameScale"].get<double>();
    for (const Json& f : drawing["frames"]) {
        if (f["frame"] != frame || !f.contains("segments")) continue;
        const double ox = f["origin"][0].get<double>();
        const double oy = f["origin"][1].get<double>();
        for (const Json& s : f["segments"]) {
            const bool inserted = s.contains("source") && s["source"].is_string();
            const std::string from = inserted ? s["source"].get<std::string>() : "";
            const bool wanted = which == Which::All ||
                                (which == Which::Own && !inserted) ||
                                (which == Which::FromFile && inserted && from.size() >= pathEnd.size() &&
                                 from.compare(from.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0);
            if (!wanted) continue;
            for (const Json& e : s["elements"]) {
                const Json* g = e.contains("line") ? &e["line"] : e.contains("rectangle") ? &e["rectangle"] : nullptr;
                if (!g) continue;
                for (int k = 0; k < 4; k += 2) {
                    const double x = (ox + (*g)[k].get<double>()) * scale;
                    const double y = (oy + (*g)[k + 1].get<double>()) * scale;
                    box = PaperExtent{std::min(box.xmin, x), std::min(box.ymin, y), std::max(box.xmax, x),
                                      std::max(box.ymax, y)};
                }
            }
        }
    }
    return box;
}

} // namespace

PaperExtent PaperExtentOf(const Json& drawing, int frame) { return FrameExtent(drawing, frame, Which::All); }

PaperExtent PaperExtentFrom(const Json& drawing, int frame, const std::string& pathEnd)
{
    return FrameExtent(drawing, frame, Which::FromFile, pathEnd);
}

PaperExtent OwnPaperExtent(const Json& drawing, int frame) { return FrameExtent(drawing, frame, Which::Own); }

void ExpectNearBox(const PaperExtent& a, const PaperExtent& b, const std::string& what, double tolerance)
{
    EXPECT_NEAR(a.xmin, b.xmin, tolerance) << what;
    EXPECT_NEAR(a.ymin, b.ymin, tolerance) << what;
    EXPECT_NEAR(a.xmax, b.xmax, tolerance) << what;
    EXPECT_NEAR(a.ymax, b.ymax, tolerance) << what;
}

} // namespace testdrawing
