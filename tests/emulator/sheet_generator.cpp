/*
 * Builds drawing files as JSON text by appending to a string, without a document tree in memory.
 * Header opens the document and its frame list; a Writer on the same string then adds segments and
 * elements, placing the commas from its own counters and mapping coordinates through a Place.
 * Figure and TitleFrame produce the content of drawing n. DrawingFile puts them into two frames
 * and returns the text, while WriteComposedSheet puts many of them into one frame and empties the
 * string to disk after each drawing. The caller of Header writes the frame openings and the
 * closing brackets itself.
 */
#include "sheet_generator.h"

#include <windows.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace sheetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSheetWidth = 420.0;
constexpr double kSheetHeight = 297.0;
// Where the drawings of a composed sheet go: rows of this many, this far apart.
constexpr int kPerRow = 37;
// Must stay larger than the sheet: 450 - 420 leaves 30 between neighbours in a row, and 330 - 297
// leaves 33 between rows.
constexpr double kPitchX = 450.0;
constexpr double kPitchY = 330.0;
// Sets the size of a drawing: 45 segments of 100 elements, 20 dimensions, 20 notes and 16 title
// frame elements make 4556. The header's kElementsPerDrawing states this roughly and has to follow
// any change.
constexpr int kFigureSegments = 45;

// A fixed sequence of numbers in [0, 1), the same on every run.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    double Next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the
        // result cannot round up to 1.
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    uint64_t state_;
};

// Maps a drawing's own coordinates to where they are written: c -> offset + c x factor.
struct Place {
    double x = 0.0;
    double y = 0.0;
    double factor = 1.0;
};

class Writer {
public:
    // Keeps a reference, so the string must outlive the writer. The string may be emptied between
    // calls, because the comma state lives in the counters and not in the text.
    explicit Writer(std::string& out) : out_(out) {}

    void Number(double v)
    {
        char buffer[32];
        // Gives the shortest text that reads back as the same double, whatever the locale; 32
        // characters are enough for it. No terminator is written, hence the append by range.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        out_.append(buffer, end);
    }
    void Raw(const char* text) { out_ += text; }
    void Point(const Place& p, double x, double y)
    {
        Raw("[");
        Number(p.x + x * p.factor);
        Raw(", ");
        Number(p.y + y * p.factor);
        Raw("]");
    }
    void Numbers(const Place& p, std::initializer_list<double> xy, const char* tail = "")
    {
        bool first = true, isX = true;
        for (double v : xy) {
            if (!first) Raw(", ");
            // Values alternate x, y, so each gets its own axis offset. A radius must not pass
            // through here, since it would be shifted as well as scaled; Circle and Arc write it
            // with Number.
            Number((isX ? p.x : p.y) + v * p.factor);
            isX = !isX;
            first = false;
        }
        Raw(tail);
    }

    // Element separators within a segment.
    void BeginSegment(int type, const char* attributes = nullptr)
    {
        // Tests the count before raising it, so the first segment of a frame gets no comma.
        if (segments_++) Raw(",\n");
        Raw("{\"type\": ");
        Number(type);
        if (attributes) {
            Raw(", \"attributes\": ");
            Raw(attributes);
        }
        Raw(", \"elements\": [");
        elements_ = 0;
    }
    void EndSegment() { Raw("]}"); }
    void BeginElement()
    {
        if (elements_++) Raw(",\n");
        ++count_;
    }
    // Needed before a second frame on the same writer; without it that frame's segment list would
    // start with a comma. The element count runs on.
    void BeginFrame() { segments_ = 0; }

    void Line(const Place& p, double x1, double y1, double x2, double y2, int style = 0)
    {
        BeginElement();
        Raw("{\"line\": [");
        Numbers(p, {x1, y1, x2, y2}, "]");
        if (style) {
            Raw(", \"style\": ");
            Number(style);
        }
        Raw("}");
    }
    void Rectangle(const Place& p, double x1, double y1, double x2, double y2)
    {
        BeginElement();
        Raw("{\"rectangle\": [");
        Numbers(p, {x1, y1, x2, y2}, "]}");
    }
    void Circle(const Place& p, double cx, double cy, double r)
    {
        BeginElement();
        Raw("{\"circle\": [");
        Numbers(p, {cx, cy}, ", ");
        Number(r * p.factor);
        Raw("]}");
    }
    // Counter-clockwise from angle a to angle b (radians).
    void Arc(const Place& p, double cx, double cy, double r, double a, double b)
    {
        BeginElement();
        Raw("{\"arc\": [");
        Numbers(p, {cx, cy, cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b)}, ", ");
        Number(r * p.factor);
        Raw("]}");
    }
    void Polyline(const Place& p, const double (*xy)[2], int n)
    {
        BeginElement();
        Raw("{\"polyline\": [");
        for (int i = 0; i < n; ++i) {
            if (i) Raw(", ");
            Point(p, xy[i][0], xy[i][1]);
        }
        Raw("]}");
    }
    void Dimension(const Place& p, double x1, double y1, double x2, double y2, double offset)
    {
        BeginElement();
        Raw("{\"dimension\": {\"kind\": 16, \"measure\": ");
        // The measure is scaled like the points, so it agrees with the distance between them as
        // written: 50 units at factor 0.5 give 25.
        Number(std::hypot(x2 - x1, y2 - y1) * p.factor);
        Raw(", \"mode\": 1, \"charSize\": [2.5, 2.5, 1], \"arrows\": [[3, 1], [3, 1]], \"points\": [");
        Point(p, x1, y1);
        Raw(", ");
        Point(p, x2, y2);
        Raw(", ");
        Point(p, (x1 + x2) / 2, (y1 + y2) / 2 + offset);
        Raw("]}}");
    }
    void Comment(const Place& p, const char* text, double x, double y, double height)
    {
        BeginElement();
        Raw("{\"comment\": {\"kind\": 33, \"text\": \"");
        Raw(text);
        Raw("\", \"at\": ");
        Point(p, x, y);
        Raw(", \"angle\": 0, \"placement\": 0, \"charSize\": [");
        Number(height);
        Raw(", ");
        Number(height);
        Raw(", 0, ");
        Number(height * 1.6);
        Raw("], \"fields\": {}}}");
    }

    long long Count() const { return count_; }

private:
    std::string& out_;
    int segments_ = 0;
    int elements_ = 0;
    long long count_ = 0;
};

// The figure of drawing n in its own units (a 1:2 drawing is twice as large), within the border.
void Figure(Writer& w, const Place& p, int n)
{
    // The seed depends on n alone, so drawing n has the same figure in a file of its own and on a
    // composed sheet.
    Random random(static_cast<uint64_t>(n) + 17);
    // At scale 0.5 the unit is 2: start points have x from 50 to 770, which is 25 to 385 mm on
    // paper, and lie above the title block, whose top is at 50 mm.
    const double unit = 1.0 / DrawingScale(n);
    const double width = 360.0 * unit, height = 200.0 * unit;
    const double left = 25.0 * unit, bottom = 65.0 * unit;
    auto x = [&] { return left + random.Next() * width; };
    auto y = [&] { return bottom + random.Next() * height; };
    for (int s = 0; s < kFigureSegments; ++s) {
        w.BeginSegment(0);
        for (int i = 0; i < 100; ++i) {
            // x takes its random number before y. Adding, dropping or reordering a draw changes
            // everything that follows in the drawing.
            const double x1 = x(), y1 = y();
            const double length = (2.0 + random.Next() * 30.0) * unit;
            const double angle = random.Next() * 2.0 * kPi;
            const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
            switch (i % 10) {
            case 5:
                // The sweep lies between 0.3 and 4.3 radians, so it stays short of a full turn.
                w.Arc(p, x1, y1, length / 2, angle, angle + 0.3 + random.Next() * 4.0);
                break;
            case 6:
                w.Circle(p, x1, y1, length / 3);
                break;
            case 7:
                w.Line(p, x1, y1, x2, y2, 2);
                break;
            case 8:
                w.Line(p, x1, y1, x2, y2, 5);
                break;
            case 9: {
                const double xy[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1 + length / 7, y2 + length / 3}};
                w.Polyline(p, xy, 4);
                break;
            }
            default:
                w.Line(p, x1, y1, x2, y2);
            }
        }
        w.EndSegment();
    }
    w.BeginSegment(1);
    for (int i = 0; i < 20; ++i) {
        const double x1 = x(), y1 = y();
        w.Dimension(p, x1, y1, x1 + (5.0 + random.Next() * 80.0) * unit, y1, 8.0 * unit);
    }
    w.EndSegment();
    w.BeginSegment(2);
    static const char* const kNotes[] = {"주기:", "1. 지시없는 모따기는 C1", "2. 용접부는 연삭 마감",
                                         "3. 도장: 방청 2회", "A-A 단면", "상세 B"};
    for (int i = 0; i < 20; ++i) w.Comment(p, kNotes[i % 6], x(), y(), 3.5 * unit);
    w.EndSegment();
}

// The border and title block of an A3 sheet, in paper millimetres.
void TitleFrame(Writer& w, const Place& p, int n)
{
    w.BeginSegment(0, "[5]");
    w.Rectangle(p, 0, 0, kSheetWidth, kSheetHeight);
    w.Rectangle(p, 10, 10, kSheetWidth - 10, kSheetHeight - 10);
    w.Rectangle(p, 230, 10, kSheetWidth - 10, 50);
    for (double y : {20.0, 30.0, 40.0}) w.Line(p, 230, y, kSheetWidth - 10, y);
    for (double x : {280.0, 340.0}) w.Line(p, x, 10, x, 50);
    w.EndSegment();
    w.BeginSegment(2);
    const std::string number = "도면번호 TL-" + std::to_string(1000 + n);
    w.Comment(p, "도면명", 233, 42, 3.0);
    w.Comment(p, "브래킷 조립도", 283, 42, 3.0);
    w.Comment(p, "척도", 233, 32, 3.0);
    w.Comment(p, DrawingScale(n) == 1.0 ? "1:1" : "1:2", 283, 32, 3.0);
    w.Comment(p, "설계", 233, 22, 3.0);
    w.Comment(p, "검도", 343, 22, 3.0);
    w.Comment(p, number.c_str(), 233, 12, 3.0);
    w.Comment(p, "단위 mm", 343, 12, 3.0);
    w.EndSegment();
}

void Header(std::string& out, double scale, double paperWidth, double paperHeight)
{
    Writer w(out);
    w.Raw("{\"format\": \"vek-drawing\", \"version\": 3, \"scale\": ");
    w.Number(scale);
    w.Raw(", \"frameScale\": 1, \"paper\": [");
    w.Number(paperWidth);
    w.Raw(", ");
    w.Number(paperHeight);
    w.Raw("],\n\"frames\": [\n");
}

// Empties the text even when the write falls short, so the caller can go on appending to the same
// string.
bool WriteAll(FILE* file, std::string& text)
{
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    text.clear();
    return ok;
}

} // namespace

double DrawingScale(int n)
{
    return n % 3 == 2 ? 0.5 : 1.0;
}

std::string DrawingFile(int n, double figureX, double figureY, double titleX, double titleY)
{
    std::string out;
    Header(out, DrawingScale(n), kSheetWidth, kSheetHeight);
    Writer w(out);
    w.Raw("{\"frame\": 1, \"origin\": ");
    w.Point(Place{}, figureX, figureY);
    w.Raw(", \"segments\": [\n");
    Figure(w, Place{}, n);
    w.Raw("]},\n{\"frame\": 2, \"origin\": ");
    w.Point(Place{}, titleX, titleY);
    w.Raw(", \"segments\": [\n");
    w.BeginFrame();
    TitleFrame(w, Place{}, n);
    w.Raw("]}\n]}\n");
    return out;
}

bool WriteComposedSheet(const std::wstring& path, int count, long long& elements)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    // Rounds up: 37 drawings need one row, 38 need two.
    const int rows = (count + kPerRow - 1) / kPerRow;
    std::string out;
    Header(out, 1.0, kPerRow * kPitchX, rows * kPitchY);
    Writer w(out);
    w.Raw("{\"frame\": 1, \"origin\": [0, 0], \"segments\": [\n");
    bool ok = true;
    for (int n = 0; n < count && ok; ++n) {
        // The irrational shifts give the coordinates long fractions. Drawing 38 is in column 1 of
        // row 1, at about (450.14, 330.17).
        const double x = (n % kPerRow) * kPitchX + 0.1 * std::sqrt(2.0);
        const double y = (n / kPerRow) * kPitchY + 0.1 * std::sqrt(3.0);
        // The factor brings a 1:2 figure, drawn twice as large, back to paper size on this 1:1
        // sheet. The title frame is already in paper millimetres and takes factor 1.
        Figure(w, Place{x, y, DrawingScale(n)}, n);
        TitleFrame(w, Place{x, y, 1.0}, n);
        ok = WriteAll(file, out);
    }
    w.Raw("]}\n]}\n");
    ok = WriteAll(file, out) && ok;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered data may only be written at that point.
    ok = std::fclose(file) == 0 && ok;
    elements = w.Count();
    return ok;
}

} // namespace sheetgen
