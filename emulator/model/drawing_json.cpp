#include "model/drawing_json.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/VekLib.h"
#include "model/geometry.h"
#include "model/text.h"

namespace model {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "vek-drawing";

// Thrown by the reader for anything that is not a drawing; caught at the top.
struct NotADrawing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- reading ----------------------------------------------------------------------------------

const Json& Member(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        throw NotADrawing(std::string("missing ") + key);
    return *it;
}

const Json* Optional(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& ObjectValue(const Json& j)
{
    if (!j.is_object())
        throw NotADrawing("object expected");
    return j;
}

const Json& ArrayValue(const Json& j)
{
    if (!j.is_array())
        throw NotADrawing("array expected");
    return j;
}

double Number(const Json& j)
{
    if (!j.is_number())
        throw NotADrawing("number expected");
    double v = j.get<double>();
    if (!std::isfinite(v))
        throw NotADrawing("finite number expected");
    return v;
}

int Integer(const Json& j)
{
    double v = Number(j);
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        throw NotADrawing("integer expected");
    return static_cast<int>(v);
}

double Positive(const Json& j)
{
    double v = Number(j);
    if (!(v > 0.0))
        throw NotADrawing("positive number expected");
    return v;
}

double NotNegative(const Json& j)
{
    double v = Number(j);
    if (v < 0.0)
        throw NotADrawing("length expected");
    return v;
}

template <size_t N>
std::array<double, N> Numbers(const Json& j)
{
    if (!j.is_array() || j.size() != N)
        throw NotADrawing("list of " + std::to_string(N) + " numbers expected");
    std::array<double, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = Number(j[i]);
    return values;
}

Vec2 PointValue(const Json& j)
{
    auto xy = Numbers<2>(j);
    return Vec2{xy[0], xy[1]};
}

std::vector<Vec2> Points(const Json& j)
{
    std::vector<Vec2> points;
    for (const Json& p : ArrayValue(j))
        points.push_back(PointValue(p));
    return points;
}

std::wstring Text(const Json& j)
{
    if (!j.is_string())
        throw NotADrawing("text expected");
    std::wstring text;
    if (!FromUtf8(j.get_ref<const std::string&>(), text))
        throw NotADrawing("UTF-8 text expected");
    return text;
}

std::vector<Vec2> RectangleCorners(const Json& j)
{
    if (j.is_array() && j.size() == 4 && j[0].is_array()) {
        std::vector<Vec2> corners = Points(j);
        return corners;
    }
    auto r = Numbers<4>(j);
    return {Vec2{r[0], r[1]}, Vec2{r[2], r[1]}, Vec2{r[2], r[3]}, Vec2{r[0], r[3]}};
}

Dimension ReadDimension(const Json& j)
{
    ObjectValue(j);
    Dimension d;
    d.kind = Integer(Member(j, "kind"));
    d.points = Points(Member(j, "points"));
    if (const Json* mode = Optional(j, "mode")) {
        d.mode = Integer(*mode);
        if (d.mode != VEK_MEASURE_LIVE && d.mode != VEK_MEASURE_FROZEN)
            throw NotADrawing("measure mode 1 or 2 expected");
    }
    if (const Json* measure = Optional(j, "measure"))
        d.measure = Number(*measure);
    if (const Json* sizes = Optional(j, "charSize"))
        d.charSize = Numbers<3>(*sizes);
    if (const Json* arrows = Optional(j, "arrows")) {
        if (!arrows->is_array() || arrows->size() != 2)
            throw NotADrawing("two arrows expected");
        d.arrows[0] = Numbers<2>((*arrows)[0]);
        d.arrows[1] = Numbers<2>((*arrows)[1]);
    }
    return d;
}

Comment ReadComment(const Json& j)
{
    ObjectValue(j);
    Comment c;
    c.kind = Integer(Member(j, "kind"));
    if (c.kind < 33 || c.kind > 39)
        throw NotADrawing("comment kind 33 to 39 expected");
    c.text = Text(Member(j, "text"));
    c.at = PointValue(Member(j, "at"));
    if (const Json* angle = Optional(j, "angle"))
        c.angle = Number(*angle);
    if (const Json* placement = Optional(j, "placement"))
        c.placement = Integer(*placement);
    if (const Json* sizes = Optional(j, "charSize"))
        c.charSize = Numbers<4>(*sizes);
    if (const Json* fields = Optional(j, "fields")) {
        for (const auto& [key, value] : ObjectValue(*fields).items()) {
            size_t used = 0;
            int offset = -1;
            try {
                offset = std::stoi(key, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != key.size() || offset < kCommentFieldFirst || offset > kCommentFieldLast ||
                offset % 8 != 0)
                throw NotADrawing("comment field offset expected");
            c.fields[offset] = Number(value);
        }
    }
    return c;
}

Element ReadElement(const Json& j)
{
    ObjectValue(j);
    Element e;
    int kinds = 0;
    if (const Json* v = Optional(j, "line")) {
        e.kind = ElementKind::Line;
        auto g = Numbers<4>(*v);
        std::copy(g.begin(), g.end(), e.g.begin());
        ++kinds;
    }
    if (const Json* v = Optional(j, "circle")) {
        e.kind = ElementKind::Circle;
        auto g = Numbers<3>(*v);
        NotNegative((*v)[2]);
        std::copy(g.begin(), g.end(), e.g.begin());
        ++kinds;
    }
    if (const Json* v = Optional(j, "arc")) {
        e.kind = ElementKind::Arc;
        auto g = Numbers<7>(*v);
        NotNegative((*v)[6]);
        e.g = g;
        ++kinds;
    }
    if (const Json* v = Optional(j, "point")) {
        e.kind = ElementKind::Point;
        auto g = Numbers<2>(*v);
        std::copy(g.begin(), g.end(), e.g.begin());
        ++kinds;
    }
    if (const Json* v = Optional(j, "polyline")) {
        e.kind = ElementKind::Polyline;
        e.points = Points(*v);
        if (e.points.size() < 2)
            throw NotADrawing("a polyline has two or more points");
        ++kinds;
    }
    if (const Json* v = Optional(j, "rectangle")) {
        e.kind = ElementKind::Rectangle;
        e.points = RectangleCorners(*v);
        ++kinds;
    }
    if (const Json* v = Optional(j, "dimension")) {
        e.kind = ElementKind::Dimension;
        e.dimension = Boxed<Dimension>(ReadDimension(*v));
        ++kinds;
    }
    if (const Json* v = Optional(j, "comment")) {
        e.kind = ElementKind::Comment;
        e.comment = Boxed<Comment>(ReadComment(*v));
        ++kinds;
    }
    if (kinds != 1)
        throw NotADrawing("an element has exactly one kind");
    if (const Json* style = Optional(j, "style")) {
        e.style = Integer(*style);
        if (e.style < 0)
            throw NotADrawing("line style expected");
    }
    return e;
}

Segment ReadSegment(const Json& j, int frame)
{
    ObjectValue(j);
    Segment s;
    s.frame = frame;
    s.type = Integer(Member(j, "type"));
    if (s.type < VEK_SEGMENT_FIGURE || s.type > VEK_SEGMENT_COMMENT)
        throw NotADrawing("segment type 0, 1 or 2 expected");
    if (const Json* attributes = Optional(j, "attributes"))
        for (const Json& a : ArrayValue(*attributes))
            s.attributes.push_back(Integer(a));
    for (const Json& e : ArrayValue(Member(j, "elements"))) {
        s.elements.push_back(ReadElement(e));
        s.elements.back().id = NewElementId();
    }
    return s;
}

void ReadDrawing(const Json& j, Drawing& d)
{
    ObjectValue(j);
    const Json& format = Member(j, "format");
    if (!format.is_string() || format.get_ref<const std::string&>() != kFormatName)
        throw NotADrawing("not a drawing file");
    if (!IsKnownFormatVersion(Integer(Member(j, "version"))))
        throw NotADrawing("unknown version");
    d.scale = Positive(Member(j, "scale"));
    d.frameScale = Positive(Member(j, "frameScale"));
    if (const Json* paper = Optional(j, "paper")) {
        auto wh = Numbers<2>(*paper);
        Positive((*paper)[0]);
        Positive((*paper)[1]);
        d.paper = Vec2{wh[0], wh[1]};
    }
    if (const Json* view = Optional(j, "view")) {
        ObjectValue(*view);
        if (const Json* display = Optional(*view, "display"))
            d.display = PointValue(*display);
        if (const Json* zoom = Optional(*view, "zoom"); zoom && !zoom->is_null())
            d.zoom = Numbers<4>(*zoom);
    }
    bool seen[2] = {false, false};
    for (const Json& f : ArrayValue(Member(j, "frames"))) {
        ObjectValue(f);
        int frame = Integer(Member(f, "frame"));
        if (frame != kFigureFrame && frame != kTitleFrame)
            throw NotADrawing("frame 1 or 2 expected");
        if (seen[frame - 1])
            throw NotADrawing("frame given twice");
        seen[frame - 1] = true;
        if (const Json* origin = Optional(f, "origin"))
            d.origins[static_cast<size_t>(frame - 1)] = PointValue(*origin);
        for (const Json& s : ArrayValue(Member(f, "segments"))) {
            const Json* transient = Optional(ObjectValue(s), "transient");
            if (transient && transient->is_boolean() && transient->get<bool>())
                continue; // a preview in a dump is not part of the drawing
            Segment segment = ReadSegment(s, frame);
            segment.id = NewSegmentId();
            int id = segment.id;
            d.segments.emplace(id, std::move(segment));
        }
    }
}

// --- writing ----------------------------------------------------------------------------------

Json PointJson(Vec2 p)
{
    return Json::array({p.x, p.y});
}

Json PointsJson(const std::vector<Vec2>& points)
{
    Json list = Json::array();
    for (Vec2 p : points)
        list.push_back(PointJson(p));
    return list;
}

template <size_t N>
Json NumbersJson(const std::array<double, N>& values, size_t count = N)
{
    Json list = Json::array();
    for (size_t i = 0; i < count; ++i)
        list.push_back(values[i]);
    return list;
}

bool AxisAligned(const std::vector<Vec2>& c)
{
    return c.size() == 4 && c[1].x == c[2].x && c[0].x == c[3].x && c[0].y == c[1].y &&
           c[2].y == c[3].y;
}

Json ElementJson(const Element& e)
{
    Json j = Json::object();
    switch (e.kind) {
    case ElementKind::Line:
        j["line"] = NumbersJson(e.g, 4);
        break;
    case ElementKind::Circle:
        j["circle"] = NumbersJson(e.g, 3);
        break;
    case ElementKind::Arc:
        j["arc"] = NumbersJson(e.g, 7);
        break;
    case ElementKind::Point:
        j["point"] = NumbersJson(e.g, 2);
        break;
    case ElementKind::Polyline:
        j["polyline"] = PointsJson(e.points);
        break;
    case ElementKind::Rectangle:
        if (AxisAligned(e.points))
            j["rectangle"] = Json::array({e.points[0].x, e.points[0].y, e.points[2].x, e.points[2].y});
        else
            j["rectangle"] = PointsJson(e.points);
        break;
    case ElementKind::Dimension: {
        const Dimension& d = *e.dimension;
        j["dimension"] = Json{{"kind", d.kind},
                              {"measure", MeasureOf(d)},
                              {"mode", d.mode},
                              {"charSize", NumbersJson(d.charSize)},
                              {"arrows", Json::array({NumbersJson(d.arrows[0]), NumbersJson(d.arrows[1])})},
                              {"points", PointsJson(d.points)}};
        break;
    }
    case ElementKind::Comment: {
        const Comment& c = *e.comment;
        Json fields = Json::object();
        for (const auto& [offset, value] : c.fields)
            fields[std::to_string(offset)] = value;
        j["comment"] = Json{{"kind", c.kind},
                            {"text", ToUtf8(c.text)},
                            {"at", PointJson(c.at)},
                            {"angle", c.angle},
                            {"placement", c.placement},
                            {"charSize", NumbersJson(c.charSize)},
                            {"fields", fields}};
        break;
    }
    }
    if (e.style != 0)
        j["style"] = e.style;
    return j;
}

// Inner members of a JSON object as `"key": value` text, compact, for a line of its own.
std::string Members(const Json& object)
{
    std::string text;
    for (const auto& [key, value] : object.items()) {
        if (!text.empty())
            text += ", ";
        text += Json(key).dump() + ": " + value.dump();
    }
    return text;
}

void WriteSegment(const Segment& s, bool dump, std::string& out)
{
    Json head = Json::object();
    if (dump)
        head["id"] = s.id;
    head["type"] = s.type;
    if (!s.attributes.empty())
        head["attributes"] = s.attributes;
    if (dump) {
        head["transient"] = s.transient;
        head["source"] = s.source ? Json(ToUtf8(*s.source)) : Json(nullptr);
    }
    out += "        {\n          " + Members(head) + ",\n          \"elements\": [";
    for (size_t i = 0; i < s.elements.size(); ++i) {
        if (!IsFinite(s.elements[i]))
            throw NotADrawing("not a finite number");
        out += i ? ",\n            " : "\n            ";
        out += ElementJson(s.elements[i]).dump();
    }
    out += s.elements.empty() ? "]\n        }" : "\n          ]\n        }";
}

} // namespace

bool IsKnownFormatVersion(int version)
{
    return version == 2 || version == 3;
}

bool WriteDrawingJson(const Drawing& d, int version, bool dump, std::string& text)
{
    Json head = Json::object();
    head["format"] = kFormatName;
    head["version"] = version;
    if (dump) {
        head["path"] = ToUtf8(d.path);
        head["modified"] = d.modified;
        head["currentFrame"] = d.currentFrame;
    }
    head["scale"] = d.scale;
    head["frameScale"] = d.frameScale;
    head["paper"] = PointJson(d.paper);
    head["view"] = Json{{"display", PointJson(d.display)},
                        {"zoom", d.zoom ? NumbersJson(*d.zoom) : Json(nullptr)}};
    for (double v : {d.scale, d.frameScale, d.origins[0].x, d.origins[0].y, d.origins[1].x,
                     d.origins[1].y, d.paper.x, d.paper.y, d.display.x, d.display.y})
        if (!std::isfinite(v))
            return false;

    std::string out = "{\n";
    for (const auto& [key, value] : head.items())
        out += "  " + Json(key).dump() + ": " + value.dump() + ",\n";
    out += "  \"frames\": [";
    try {
        for (int frame = kFigureFrame; frame <= kTitleFrame; ++frame) {
            Vec2 origin = d.origins[static_cast<size_t>(frame - 1)];
            out += frame == kFigureFrame ? "\n" : ",\n";
            out += "    {\n      \"frame\": " + std::to_string(frame) +
                   ",\n      \"origin\": " + PointJson(origin).dump() + ",\n      \"segments\": [";
            bool first = true;
            for (const auto& [id, s] : d.segments) {
                if (s.frame != frame || (s.transient && !dump))
                    continue;
                out += first ? "\n" : ",\n";
                first = false;
                WriteSegment(s, dump, out);
            }
            out += first ? "]\n    }" : "\n      ]\n    }";
        }
    } catch (const NotADrawing&) {
        return false;
    }
    out += "\n  ]\n}\n";
    text = std::move(out);
    return true;
}

bool ParseDrawingJson(const std::string& text, Drawing& out)
{
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded())
        return false;
    Drawing d;
    try {
        ReadDrawing(j, d);
    } catch (const NotADrawing&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    out = std::move(d);
    return true;
}

} // namespace model
