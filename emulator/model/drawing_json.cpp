#include "model/drawing_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <thread>

#include "host/VekLib.h"
#include "model/geometry.h"
#include "model/json_cursor.h"
#include "model/segment_groups.h"
#include "model/text.h"
#include "protocol/work_count.h"

namespace model {
namespace {

constexpr const char* kFormatName = "vek-drawing";

using Kind = JsonCursor::Kind;

// --- reading ----------------------------------------------------------------------------------

// Why text the reader refused is no drawing: what kind of file it looks like where that is
// plain from its first bytes, else the reader's own reason.
std::string WhatTextIs(std::string_view text, const char* reason)
{
    if (text.empty())
        return "the file is empty";
    const std::string_view head = text.substr(0, 4096);
    const bool zeroPairs = head.size() >= 4 && ((head[0] == '\0' && head[2] == '\0') || (head[1] == '\0' && head[3] == '\0'));
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" || zeroPairs)
        return "UTF-16 text; drawing files are UTF-8";
    size_t first = head.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && head[first] == '0') {
        size_t name = head.find_first_not_of(" \t\r\n", first + 1);
        if (name != std::string_view::npos && head.substr(name, 7) == "SECTION")
            return "a DXF file, not a drawing file (scripts/dxf import converts it)";
    }
    if (head.find('\0') != std::string_view::npos)
        return "binary data, not a drawing file";
    return reason;
}

[[noreturn]] void Refuse(const char* why)
{
    throw JsonError(why);
}

int Integer(JsonCursor& r)
{
    double v = r.Number();
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        Refuse("an integer was expected");
    return static_cast<int>(v);
}

double Positive(JsonCursor& r)
{
    double v = r.Number();
    if (!(v > 0.0))
        Refuse("a positive number was expected");
    return v;
}

template <size_t N>
std::array<double, N> Numbers(JsonCursor& r)
{
    std::array<double, N> values = {};
    size_t n = 0;
    r.Array([&] {
        if (n == N)
            Refuse("too many numbers");
        values[n++] = r.Number();
    });
    if (n != N)
        Refuse("too few numbers");
    return values;
}

Vec2 PointValue(JsonCursor& r)
{
    auto xy = Numbers<2>(r);
    return Vec2{xy[0], xy[1]};
}

// One reading of text: its cursor and the scratch vectors it reuses.
//
// A vector that grows by doubling as it is read leaves a freed block of every size it passed
// through, and a big drawing leaves hundreds of thousands of them among the blocks it keeps. Under
// wine's heap the next load of a big drawing then spends most of its time searching among those
// blocks (a second load took 3 to 10 times the first). So items are read into a scratch vector
// kept from one vector to the next, and each vector of the drawing is made once at its size.
struct Reader {
    explicit Reader(JsonCursor& cursor, bool numbering) : r(cursor), numbered(numbering) {}
    JsonCursor& r;
    // Elements are numbered as they are read; else the whole list is numbered once it is read.
    bool numbered;
    std::vector<Vec2> points;
    std::vector<Element> elements;
};

template <typename T>
std::vector<T> Sized(std::vector<T>& scratch)
{
    std::vector<T> sized(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
    scratch.clear();
    return sized;
}

std::vector<Vec2> Points(Reader& in)
{
    JsonCursor& r = in.r;
    in.points.clear();
    r.Array([&] { in.points.push_back(PointValue(r)); });
    return Sized(in.points);
}

std::wstring Text(JsonCursor& r)
{
    std::string escaped;
    std::wstring text;
    if (!FromUtf8(r.String(escaped), text))
        Refuse("UTF-8 text was expected");
    return text;
}

// Four numbers x1, y1, x2, y2 of opposite corners, or the four corners as points.
std::vector<Vec2> RectangleCorners(JsonCursor& r)
{
    std::vector<Vec2> corners;
    std::vector<double> numbers;
    r.Array([&] {
        if (r.Peek() == Kind::Array)
            corners.push_back(PointValue(r));
        else
            numbers.push_back(r.Number());
    });
    if (corners.empty() && numbers.size() == 4)
        return {Vec2{numbers[0], numbers[1]}, Vec2{numbers[2], numbers[1]},
                Vec2{numbers[2], numbers[3]}, Vec2{numbers[0], numbers[3]}};
    if (numbers.empty() && corners.size() == 4)
        return corners;
    Refuse("a rectangle has two corners or four");
}

Dimension ReadDimension(Reader& in)
{
    JsonCursor& r = in.r;
    Dimension d;
    bool kind = false, points = false;
    r.Object([&](std::string_view key) {
        if (key == "kind") {
            d.kind = Integer(r);
            kind = true;
        } else if (key == "points") {
            d.points = Points(in);
            points = true;
        } else if (key == "mode") {
            d.mode = Integer(r);
            if (d.mode != VEK_MEASURE_LIVE && d.mode != VEK_MEASURE_FROZEN)
                Refuse("measure mode 1 or 2 was expected");
        } else if (key == "measure") {
            d.measure = r.Number();
        } else if (key == "text") {
            d.text = Text(r);
        } else if (key == "charSize") {
            d.charSize = Numbers<3>(r);
        } else if (key == "arrows") {
            size_t n = 0;
            r.Array([&] {
                if (n == 2)
                    Refuse("two arrows were expected");
                d.arrows[n++] = Numbers<2>(r);
            });
            if (n != 2)
                Refuse("two arrows were expected");
        } else {
            r.Skip();
        }
    });
    if (!kind || !points)
        Refuse("a dimension has a kind and points");
    if (d.points.size() < 2)
        Refuse("a dimension has two or more points");
    if (!std::isfinite(MeasureOf(d)))
        Refuse("the measure is beyond double");
    return d;
}

Comment ReadComment(JsonCursor& r)
{
    Comment c;
    bool kind = false, text = false, at = false;
    r.Object([&](std::string_view key) {
        if (key == "kind") {
            c.kind = Integer(r);
            if (c.kind < VEK_ELEMENT_COMMENT || c.kind > 39)
                Refuse("comment kind 33 to 39 was expected");
            kind = true;
        } else if (key == "text") {
            c.text = Text(r);
            text = true;
        } else if (key == "at") {
            c.at = PointValue(r);
            at = true;
        } else if (key == "angle") {
            c.angle = r.Number();
        } else if (key == "placement") {
            c.placement = Integer(r);
        } else if (key == "charSize") {
            c.charSize = Numbers<4>(r);
        } else if (key == "fields") {
            r.Object([&](std::string_view offsetText) {
                int offset = -1;
                auto [end, error] =
                    std::from_chars(offsetText.data(), offsetText.data() + offsetText.size(), offset);
                if (error != std::errc() || end != offsetText.data() + offsetText.size() ||
                    offset < kCommentFieldFirst || offset > kCommentFieldLast || offset % 8 != 0)
                    Refuse("a comment field offset was expected");
                if (!c.fields.emplace(offset, r.Number()).second)
                    Refuse("a comment field is given twice");
            });
        } else {
            r.Skip();
        }
    });
    if (!kind || !text || !at)
        Refuse("a comment has a kind, a text and a position");
    return c;
}

Element ReadElement(Reader& in)
{
    JsonCursor& r = in.r;
    Element e;
    int kinds = 0;
    auto geometry = [&](ElementKind kind, auto values) {
        e.kind = kind;
        std::copy(values.begin(), values.end(), e.g.begin());
        ++kinds;
    };
    r.Object([&](std::string_view key) {
        if (key == "line") {
            geometry(ElementKind::Line, Numbers<4>(r));
        } else if (key == "circle") {
            geometry(ElementKind::Circle, Numbers<3>(r));
            if (e.g[2] < 0.0)
                Refuse("a radius was expected");
        } else if (key == "arc") {
            geometry(ElementKind::Arc, Numbers<7>(r));
            if (e.g[6] < 0.0)
                Refuse("a radius was expected");
        } else if (key == "point") {
            geometry(ElementKind::Point, Numbers<2>(r));
        } else if (key == "polyline") {
            e.kind = ElementKind::Polyline;
            e.points = Points(in);
            if (e.points.size() < 2)
                Refuse("a polyline has two or more points");
            ++kinds;
        } else if (key == "rectangle") {
            e.kind = ElementKind::Rectangle;
            e.points = RectangleCorners(r);
            ++kinds;
        } else if (key == "dimension") {
            e.kind = ElementKind::Dimension;
            e.dimension = Boxed<Dimension>(ReadDimension(in));
            ++kinds;
        } else if (key == "comment") {
            e.kind = ElementKind::Comment;
            e.comment = Boxed<Comment>(ReadComment(r));
            ++kinds;
        } else if (key == "style") {
            e.style = Integer(r);
            if (e.style < 0)
                Refuse("a line style was expected");
        } else {
            r.Skip();
        }
    });
    if (kinds != 1)
        Refuse("an element has exactly one kind");
    if (in.numbered)
        e.id = NewElementId();
    return e;
}

// A segment; transient for a preview segment of a dump, which is not part of the drawing.
Segment ReadSegment(Reader& in)
{
    JsonCursor& r = in.r;
    Segment s;
    bool type = false, elements = false;
    r.Object([&](std::string_view key) {
        if (key == "type") {
            s.type = Integer(r);
            if (s.type < VEK_SEGMENT_FIGURE || s.type > VEK_SEGMENT_COMMENT)
                Refuse("segment type 0, 1 or 2 was expected");
            type = true;
        } else if (key == "attributes") {
            r.Array([&] { s.attributes.push_back(Integer(r)); });
        } else if (key == "elements") {
            in.elements.clear();
            r.Array([&] { in.elements.push_back(ReadElement(in)); });
            s.elements = Sized(in.elements);
            elements = true;
        } else if (key == "transient") {
            s.transient = r.Boolean();
        } else {
            r.Skip();
        }
    });
    if (!type || !elements)
        Refuse("a segment has a type and elements");
    NoteHostWork();
    return s;
}

// Reads segments from the start of an item of a list of segments, until the list ends (true) or
// the next item starts at or after limit (false).
bool ReadSegmentsUntil(Reader& in, size_t limit, std::vector<Segment>& out)
{
    for (;;) {
        out.push_back(ReadSegment(in));
        if (!in.r.ArrayNext())
            return true;
        if (in.r.ValueOffset() >= limit)
            return false;
    }
}

// A list of segments of this many bytes or more is read in parts at once, one a thread.
constexpr size_t kPartedListBytes = 8 << 20;
constexpr size_t kFewestPartBytes = 2 << 20;
// Reading and writing a big list use at most this many threads: more gained nothing under wine,
// whose heap serialises the allocations of the threads.
constexpr unsigned kMostThreads = 8;

bool Space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Whether an object that starts at at looks like an item of a list of segments: it follows a
// comma or the list's bracket, and its first key is one a segment has.
bool LooksLikeSegment(std::string_view text, size_t at)
{
    size_t before = at;
    while (before > 0 && Space(text[before - 1]))
        --before;
    if (before == 0 || (text[before - 1] != ',' && text[before - 1] != '['))
        return false;
    size_t key = at + 1;
    while (key < text.size() && Space(text[key]))
        ++key;
    for (std::string_view name : {"\"type\"", "\"elements\"", "\"attributes\"", "\"id\"", "\"transient\"", "\"source\""})
        if (text.compare(key, name.size(), name) == 0)
            return true;
    return false;
}

// Where a part of a list of segments may start, at or after from: an object that looks like a
// segment. Whether it is one (and not, say, inside a string) is found when the part before it is
// read up to it. The end of the text when there is none.
size_t PartStart(std::string_view text, size_t from)
{
    for (size_t at = from; at < text.size(); ++at) {
        const void* found = std::memchr(text.data() + at, '{', text.size() - at);
        if (!found)
            break;
        at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        if (LooksLikeSegment(text, at))
            return at;
    }
    return text.size();
}

// One part of a parted read: the segments from start up to the one that starts at or after the
// next part's start.
struct ListPart {
    size_t start = 0;
    std::vector<Segment> segments;
    bool listEnded = false;
    size_t stop = 0; // where the cursor stopped: the next item, or after the list
    int depth = 0;   // the cursor's depth there
    bool failed = false;
};

void ReadPart(std::string_view text, int depth, size_t limit, ListPart& part)
{
    try {
        JsonCursor cursor(text, part.start, depth);
        Reader in(cursor, false);
        part.listEnded = ReadSegmentsUntil(in, limit, part.segments);
        part.stop = cursor.ValueOffset();
        part.depth = cursor.Depth();
    } catch (...) {
        part.failed = true;
    }
}

// Reads a big list of segments in parts at once, from the start of its first item to its end,
// and moves the main cursor after it. False when that does not work out (a part that does not
// start at an item, or text that is not a drawing's): the list is then to be read as a whole,
// which says what is wrong. The elements are not numbered.
bool ReadPartedList(JsonCursor& r, std::vector<Segment>& out)
{
    const std::string_view text = r.Text();
    const size_t first = r.ValueOffset();
    if (text.size() - first < kPartedListBytes)
        return false;
    const unsigned threads = std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()));
    const size_t parts = std::min<size_t>(threads, (text.size() - first) / kFewestPartBytes);
    if (parts < 2)
        return false;
    std::vector<ListPart> list(parts);
    list[0].start = first;
    for (size_t i = 1; i < parts; ++i)
        list[i].start = PartStart(text, std::max(list[i - 1].start + 1, first + (text.size() - first) / parts * i));
    const int depth = r.Depth();
    auto limit = [&](size_t i) { return i + 1 < parts ? list[i + 1].start : text.size(); };
    ForEachGroup(parts, [&](size_t i) { ReadPart(text, depth, limit(i), list[i]); });
    // The parts follow on from each other up to the one where the list ends.
    size_t used = 0;
    for (; used < parts; ++used) {
        const ListPart& part = list[used];
        if (part.failed || (used > 0 && part.start != list[used - 1].stop))
            return false;
        if (part.listEnded)
            break;
    }
    if (used == parts)
        return false;
    size_t count = 0;
    for (size_t i = 0; i <= used; ++i)
        count += list[i].segments.size();
    out.reserve(out.size() + count);
    for (size_t i = 0; i <= used; ++i)
        std::move(list[i].segments.begin(), list[i].segments.end(), std::back_inserter(out));
    JsonCursor end(text, list[used].stop, list[used].depth);
    r.Resume(end);
    return true;
}

// The segments of a frame's list, in the file's order, previews among them.
std::vector<Segment> ReadSegments(Reader& in)
{
    std::vector<Segment> segments;
    if (!in.r.ArrayBegin())
        return segments;
    if (ReadPartedList(in.r, segments)) {
        std::vector<Segment*> numbered;
        numbered.reserve(segments.size());
        for (Segment& s : segments)
            numbered.push_back(&s);
        NumberElements(numbered);
        return segments;
    }
    ReadSegmentsUntil(in, std::string_view::npos, segments);
    return segments;
}

void ReadFrame(Reader& in, Drawing& d, bool (&seen)[2])
{
    JsonCursor& r = in.r;
    int frame = 0;
    Vec2 origin;
    std::vector<Segment> segments;
    bool hasSegments = false;
    r.Object([&](std::string_view key) {
        if (key == "frame") {
            frame = Integer(r);
        } else if (key == "origin") {
            origin = PointValue(r);
        } else if (key == "segments") {
            segments = ReadSegments(in);
            hasSegments = true;
        } else {
            r.Skip();
        }
    });
    if (frame != kFigureFrame && frame != kTitleFrame)
        Refuse("frame 1 or 2 was expected");
    if (seen[frame - 1])
        Refuse("a frame is given twice");
    if (!hasSegments)
        Refuse("a frame has segments");
    seen[frame - 1] = true;
    d.origins[static_cast<size_t>(frame - 1)] = origin;
    for (Segment& s : segments) {
        if (s.transient)
            continue;
        s.frame = frame;
        s.id = NewSegmentId();
        int id = s.id;
        d.segments.emplace(id, std::move(s));
    }
}

void ReadDrawing(Reader& in, Drawing& d)
{
    JsonCursor& r = in.r;
    bool format = false, version = false, scale = false, frameScale = false, frames = false;
    bool seen[2] = {false, false};
    r.Object([&](std::string_view key) {
        if (key == "format") {
            std::string escaped;
            format = r.String(escaped) == kFormatName;
        } else if (key == "version") {
            version = IsKnownFormatVersion(Integer(r));
        } else if (key == "scale") {
            d.scale = Positive(r);
            scale = true;
        } else if (key == "frameScale") {
            d.frameScale = Positive(r);
            frameScale = true;
        } else if (key == "paper") {
            auto wh = Numbers<2>(r);
            if (!(wh[0] > 0.0 && wh[1] > 0.0))
                Refuse("a paper size was expected");
            d.paper = Vec2{wh[0], wh[1]};
        } else if (key == "view") {
            r.Object([&](std::string_view viewKey) {
                if (viewKey == "display") {
                    d.display = PointValue(r);
                } else if (viewKey == "zoom") {
                    if (r.Peek() == Kind::Null)
                        r.Null();
                    else
                        d.zoom = Numbers<4>(r);
                } else {
                    r.Skip();
                }
            });
        } else if (key == "frames") {
            r.Array([&] { ReadFrame(in, d, seen); });
            frames = true;
        } else {
            r.Skip();
        }
    });
    r.Finish();
    if (!format)
        Refuse("not a drawing file");
    if (!version)
        Refuse("an unknown version");
    if (!scale || !frameScale || !frames)
        Refuse("a drawing has scales and frames");
}

// --- writing ----------------------------------------------------------------------------------

struct NotFinite {};
// The part put refused.
struct NotTaken {};

// Text is handed on in parts of about this size.
constexpr size_t kPartBytes = 4 << 20;
// About what an element takes in the text, at most, as drawings like real ones go.
constexpr size_t kBytesPerElement = 128;

// The shortest text that reads back as the same double.
void Put(std::string& out, double v)
{
    if (!std::isfinite(v))
        throw NotFinite();
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

void Put(std::string& out, int v)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

// A JSON string of the text: UTF-8, with only the quote, the backslash and control characters
// escaped (the short escapes where JSON has them, else \u00XX in lower case).
void Put(std::string& out, const std::wstring& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : ToUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Put(std::string& out, Vec2 p)
{
    out += '[';
    Put(out, p.x);
    out += ", ";
    Put(out, p.y);
    out += ']';
}

void Put(std::string& out, const double* values, size_t count)
{
    out += '[';
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        Put(out, values[i]);
    }
    out += ']';
}

void Put(std::string& out, const std::vector<Vec2>& points)
{
    out += '[';
    for (size_t i = 0; i < points.size(); ++i) {
        if (i)
            out += ", ";
        Put(out, points[i]);
    }
    out += ']';
}

bool AxisAligned(const std::vector<Vec2>& c)
{
    return c.size() == 4 && c[1].x == c[2].x && c[0].x == c[3].x && c[0].y == c[1].y &&
           c[2].y == c[3].y;
}

void PutDimension(std::string& out, const Dimension& d)
{
    out += "{\"dimension\": {\"kind\": ";
    Put(out, d.kind);
    out += ", \"measure\": ";
    Put(out, MeasureOf(d));
    out += ", \"mode\": ";
    Put(out, d.mode);
    out += ", \"charSize\": ";
    Put(out, d.charSize.data(), 3);
    out += ", \"arrows\": [";
    Put(out, d.arrows[0].data(), 2);
    out += ", ";
    Put(out, d.arrows[1].data(), 2);
    out += "], \"points\": ";
    Put(out, d.points);
    if (!d.text.empty()) {
        out += ", \"text\": ";
        Put(out, d.text);
    }
    out += "}";
}

void PutComment(std::string& out, const Comment& c)
{
    out += "{\"comment\": {\"kind\": ";
    Put(out, c.kind);
    out += ", \"text\": ";
    Put(out, c.text);
    out += ", \"at\": ";
    Put(out, c.at);
    out += ", \"angle\": ";
    Put(out, c.angle);
    out += ", \"placement\": ";
    Put(out, c.placement);
    out += ", \"charSize\": ";
    Put(out, c.charSize.data(), 4);
    out += ", \"fields\": {";
    bool first = true;
    for (const auto& [offset, value] : c.fields) {
        out += first ? "\"" : ", \"";
        first = false;
        Put(out, offset);
        out += "\": ";
        Put(out, value);
    }
    out += "}}";
}

void PutElement(std::string& out, const Element& e)
{
    switch (e.kind) {
    case ElementKind::Line:
        out += "{\"line\": ";
        Put(out, e.g.data(), 4);
        break;
    case ElementKind::Circle:
        out += "{\"circle\": ";
        Put(out, e.g.data(), 3);
        break;
    case ElementKind::Arc:
        out += "{\"arc\": ";
        Put(out, e.g.data(), 7);
        break;
    case ElementKind::Point:
        out += "{\"point\": ";
        Put(out, e.g.data(), 2);
        break;
    case ElementKind::Polyline:
        out += "{\"polyline\": ";
        Put(out, e.points);
        break;
    case ElementKind::Rectangle:
        out += "{\"rectangle\": ";
        if (AxisAligned(e.points)) {
            const double corners[4] = {e.points[0].x, e.points[0].y, e.points[2].x, e.points[2].y};
            Put(out, corners, 4);
        } else {
            Put(out, e.points);
        }
        break;
    case ElementKind::Dimension:
        PutDimension(out, *e.dimension);
        break;
    case ElementKind::Comment:
        PutComment(out, *e.comment);
        break;
    }
    if (e.style != 0) {
        out += ", \"style\": ";
        Put(out, e.style);
    }
    out += '}';
}

void PutSegment(std::string& out, const Segment& s, bool dump)
{
    NoteHostWork();
    out += "        {";
    if (dump) {
        out += "\"id\": ";
        Put(out, s.id);
        out += ", ";
    }
    out += "\"type\": ";
    Put(out, s.type);
    if (!s.attributes.empty()) {
        out += ", \"attributes\": [";
        for (size_t i = 0; i < s.attributes.size(); ++i) {
            if (i)
                out += ", ";
            Put(out, s.attributes[i]);
        }
        out += ']';
    }
    if (dump) {
        out += s.transient ? ", \"transient\": true, \"source\": " : ", \"transient\": false, \"source\": ";
        if (s.source)
            Put(out, *s.source);
        else
            out += "null";
    }
    out += ",\n          \"elements\": [";
    for (size_t i = 0; i < s.elements.size(); ++i) {
        out += i ? ",\n            " : "\n            ";
        PutElement(out, s.elements[i]);
    }
    out += s.elements.empty() ? "]}" : "\n          ]}";
}

// Hands on out when it has grown to a part.
void HandOnPart(std::string& out, const std::function<bool(std::string_view)>& put)
{
    if (out.size() < kPartBytes)
        return;
    if (!put(out))
        throw NotTaken();
    out.clear();
}

// The segments from begin to end of a frame's list, each after the line break (and comma) that
// goes before it.
void PutSegmentRun(std::string& out, const std::vector<const Segment*>& segments, size_t begin, size_t end, bool dump,
                   const std::function<bool(std::string_view)>* put)
{
    for (size_t i = begin; i < end; ++i) {
        out += i == 0 ? "\n" : ",\n";
        PutSegment(out, *segments[i], dump);
        if (put)
            HandOnPart(out, *put);
    }
}

// The items of a frame's list of segments, handed on in parts. A big list is made in runs of about
// a part each, as many at once as there are processors (one a thread), and handed on in order: the
// text is the same, and at most one round of runs is in memory.
void PutSegments(const std::vector<const Segment*>& segments, bool dump, std::string& out,
                 const std::function<bool(std::string_view)>& put)
{
    std::vector<std::pair<size_t, size_t>> runs;
    size_t begin = 0, bytes = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        bytes += (segments[i]->elements.size() + 1) * kBytesPerElement;
        if (bytes >= kPartBytes || i + 1 == segments.size()) {
            runs.emplace_back(begin, i + 1);
            begin = i + 1;
            bytes = 0;
        }
    }
    const size_t threads = std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()));
    if (runs.size() < 2 || threads < 2) {
        PutSegmentRun(out, segments, 0, segments.size(), dump, &put);
        return;
    }
    if (!put(out))
        throw NotTaken();
    out.clear();
    std::vector<std::string> texts(std::min(threads, runs.size()));
    std::vector<std::exception_ptr> faults(texts.size());
    for (size_t round = 0; round < runs.size(); round += texts.size()) {
        const size_t count = std::min(texts.size(), runs.size() - round);
        auto make = [&](size_t k) {
            texts[k].clear();
            texts[k].reserve(kPartBytes + kPartBytes / 4);
            try {
                PutSegmentRun(texts[k], segments, runs[round + k].first, runs[round + k].second, dump, nullptr);
            } catch (...) {
                faults[k] = std::current_exception();
            }
        };
        ForEachGroup(count, make);
        for (size_t k = 0; k < count; ++k) {
            if (faults[k])
                std::rethrow_exception(faults[k]);
            if (!put(texts[k]))
                throw NotTaken();
        }
    }
}

} // namespace

bool IsKnownFormatVersion(int version)
{
    return version == 2 || version == kCurrentFormatVersion;
}

bool WriteDrawingJson(const Drawing& d, int version, bool dump, std::string& text)
{
    std::string whole;
    if (!WriteDrawingJson(d, version, dump, [&whole](std::string_view part) {
            whole.append(part);
            return true;
        }))
        return false;
    text = std::move(whole);
    return true;
}

bool WriteDrawingJson(const Drawing& d, int version, bool dump,
                      const std::function<bool(std::string_view)>& put)
{
    // Room for the whole text of a small drawing, or a part of a big one, made once.
    size_t elements = 0;
    for (const auto& entry : d.segments)
        elements += entry.second.elements.size();
    std::string out;
    out.reserve(std::min(kPartBytes + kPartBytes / 4, 4096 + elements * kBytesPerElement));
    auto handOn = [&] {
        if (!put(out))
            throw NotTaken();
        out.clear();
    };
    out = "{\n  \"format\": \"";
    out += kFormatName;
    out += "\",\n  \"version\": ";
    try {
        Put(out, version);
        if (dump) {
            out += ",\n  \"path\": ";
            Put(out, d.path);
            out += d.modified ? ",\n  \"modified\": true" : ",\n  \"modified\": false";
            out += ",\n  \"currentFrame\": ";
            Put(out, d.currentFrame);
        }
        out += ",\n  \"scale\": ";
        Put(out, d.scale);
        out += ",\n  \"frameScale\": ";
        Put(out, d.frameScale);
        out += ",\n  \"paper\": ";
        Put(out, d.paper);
        out += ",\n  \"view\": {\"display\": ";
        Put(out, d.display);
        out += ", \"zoom\": ";
        if (d.zoom)
            Put(out, d.zoom->data(), 4);
        else
            out += "null";
        out += "},\n  \"frames\": [";
        for (int frame = kFigureFrame; frame <= kTitleFrame; ++frame) {
            out += frame == kFigureFrame ? "\n    {\"frame\": " : ",\n    {\"frame\": ";
            Put(out, frame);
            out += ", \"origin\": ";
            Put(out, d.origins[static_cast<size_t>(frame - 1)]);
            out += ",\n      \"segments\": [";
            // A dump shows the previews among the permanent segments, in number order.
            std::vector<const Segment*> segments;
            auto permanent = d.segments.begin();
            auto preview = dump ? d.previews.begin() : d.previews.end();
            while (permanent != d.segments.end() || preview != d.previews.end()) {
                const bool takePreview = preview != d.previews.end() &&
                                         (permanent == d.segments.end() || preview->first < permanent->first);
                const Segment& s = takePreview ? (preview++)->second : (permanent++)->second;
                if (s.frame == frame)
                    segments.push_back(&s);
            }
            const bool first = segments.empty();
            PutSegments(segments, dump, out, put);
            out += first ? "]}" : "\n      ]}";
        }
        out += "\n  ]\n}\n";
        handOn();
    } catch (const NotFinite&) {
        return false;
    } catch (const NotTaken&) {
        return false;
    }
    return true;
}

bool ParseDrawingJson(std::string_view text, Drawing& out, std::string* why)
{
    // Editors on Windows may begin a UTF-8 file with a byte-order mark.
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    Drawing d;
    try {
        JsonCursor r(body);
        Reader in(r, true);
        ReadDrawing(in, d);
    } catch (const JsonError& e) {
        if (why)
            *why = WhatTextIs(body, e.what());
        return false;
    }
    out = std::move(d);
    return true;
}

} // namespace model
