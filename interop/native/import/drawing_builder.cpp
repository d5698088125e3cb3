/*
 * Turns the entities of a Document into the text of a drawing file and of its outline. For each
 * model space entity, build() has convert scale it into elements, or return nothing, which is
 * counted as skipped; add then groups the elements into segments of the figure's frame or of a
 * title frame. Once the entities are placed, it takes the boxes of the two written frames, derives
 * their origins and the paper from them, and writes both JSON texts through the append functions.
 * Running totals of elements, points and text sit in the Builder, and passing a limit, like a
 * number that is not finite, throws Declined.
 */
#include "drawing_builder.h"

#include "decline.h"
#include "python_repr.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Written as a segment's "type", and in add the second also decides that an entity gets a segment
// of its own.
constexpr int FIGURE_SEGMENT = 0, COMMENT_SEGMENT = 2;
// A segment holding this many elements is closed to further entities of its layer; add then begins
// another.
constexpr size_t SEGMENT_ELEMENTS = 500;
// The first is written as a comment's "kind", the others as an element's "style", where 0 means
// none is written.
constexpr int PLAIN_COMMENT = 33, DASHED = 2, DASH_DOTTED = 5;
// The width of a character as a share of its height, from which text() estimates how long an
// aligned text runs: 10 characters of height 2 and width factor 1 count as 12 wide.
constexpr double CHARACTER_WIDTH = 0.6;
// Python's math.radians multiplies by this.
constexpr double DEGREES = M_PI / 180.0;
constexpr double TAU = 2 * M_PI;
// The limits of dxf_limits.py that these entities can reach.
constexpr long MAX_ELEMENTS = 1000000, MAX_POINTS = 4000000;
// Both are measured in size() of Entity::text; a text of exactly MAX_TEXT still passes.
constexpr long MAX_TEXT = 100000, MAX_TEXT_TOTAL = 10000000;

enum class Shape { Line, Polyline, Arc, Circle, Point, Comment };

// The order of numbers depends on shape: a line has x1, y1, x2, y2; a polyline x, y pairs; a
// circle its centre and radius; an arc its centre, start, end and radius. segments_box and
// append_element index by these positions, so a change in convert must be made there too.
struct Element {
    Shape shape;
    std::vector<double> numbers;  // a comment's: at x, y, angle, charSize
    std::string text;
    int style = 0;
};

struct Segment {
    int type;
    std::vector<Element> elements;
};

struct Frame {
    double factor;
    std::vector<Segment> segments;
    // For a kind and layer, the segment now being filled. It is an index and not a pointer,
    // because segments may move its contents as it grows.
    std::map<std::pair<int, std::string>, size_t> open;
};

// Python's float modulo: the result has the divisor's sign.
double py_mod(double x, double m) {
    double r = std::fmod(x, m);
    if (r != 0.0) {
        // fmod gives the sign of x, so a remainder on the other side of zero from m moves by one
        // m: for x = -1 and m = 4, r is -1 and becomes 3.
        if ((m < 0) != (r < 0)) r += m;
    } else {
        // A zero takes the sign of m as well: fmod(-4, 4) is -0.0 and becomes 0.0.
        r = std::copysign(0.0, m);
    }
    return r;
}

// The style is chosen by parts of the name, in upper case and without hyphens and underscores, so
// "Dash-Dot" and "DASH_DOT" both match DASHDOT. A name with none of the parts gives 0.
int linetype_style(std::string_view linetype) {
    std::string name;
    for (char c : upper(linetype))
        if (c != '-' && c != '_') name += c;
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    // Tested before the dashed names, since DASHDOT also contains DASH and DOT and would otherwise
    // come out as DASHED.
    if (has("DASHDOT") || has("CENTER") || has("DOTDASH") || has("PHANTOM")) return DASH_DOTTED;
    if (has("DASH") || has("HIDDEN") || has("DOT")) return DASHED;
    return 0;
}

// Counts is a list and not a map, so the kinds stay in the order in which they were first met.
void count(Counts& counts, std::string_view kind) {
    for (auto& entry : counts)
        if (entry.first == kind) {
            ++entry.second;
            return;
        }
    counts.emplace_back(std::string(kind), 1);
}

// Until the first add, any() is false and value() gives four zeros that stand for no box, so any()
// has to be asked first.
class Box {
public:
    void add(double x, double y) {
        if (!any_ || x < xmin_) xmin_ = x;
        if (!any_ || y < ymin_) ymin_ = y;
        if (!any_ || x > xmax_) xmax_ = x;
        if (!any_ || y > ymax_) ymax_ = y;
        any_ = true;
    }
    bool any() const { return any_; }
    std::array<double, 4> value() const { return {xmin_, ymin_, xmax_, ymax_}; }

private:
    bool any_ = false;
    double xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
};

// drawing_geometry.segments_box, for the elements made here.
std::optional<std::array<double, 4>> segments_box(const std::vector<Segment>& segments) {
    Box box;
    for (const Segment& segment : segments)
        for (const Element& e : segment.elements) {
            const std::vector<double>& v = e.numbers;
            switch (e.shape) {
                case Shape::Line:
                    box.add(v[0], v[1]);
                    box.add(v[2], v[3]);
                    break;
                case Shape::Polyline:
                    for (size_t i = 0; i < v.size(); i += 2) box.add(v[i], v[i + 1]);
                    break;
                case Shape::Point:
                case Shape::Comment:
                    // A comment counts by its position alone; the extent of its text does not
                    // enter the box.
                    box.add(v[0], v[1]);
                    break;
                case Shape::Circle:
                    box.add(v[0] - v[2], v[1] - v[2]);
                    box.add(v[0] + v[2], v[1] + v[2]);
                    break;
                case Shape::Arc: {
                    double cx = v[0], cy = v[1], x1 = v[2], y1 = v[3], x2 = v[4], y2 = v[5];
                    double r = v[6];
                    // An arc's box is that of its two ends and of those of the four axis points of
                    // its circle that it passes through.
                    box.add(x1, y1);
                    box.add(x2, y2);
                    double start = std::atan2(y1 - cy, x1 - cx);
                    // The angle from start to end counterclockwise, from 0 up to a full turn. For
                    // an arc from 45 to 135 degrees it is 90; the axis point at 90 lies 45 after
                    // the start and is added, while those at 0, 180 and 270 lie 315, 135 and 225
                    // after it and are not.
                    double sweep = py_mod(std::atan2(y2 - cy, x2 - cx) - start, TAU);
                    for (int quarter = 0; quarter < 4; ++quarter) {
                        double a = quarter * M_PI / 2;
                        if (py_mod(a - start, TAU) <= sweep)
                            box.add(cx + r * std::cos(a), cy + r * std::sin(a));
                    }
                    break;
                }
            }
        }
    if (!box.any()) return std::nullopt;
    return box.value();
}

// Serves one build(): that call moves segments and counts out of the members. It keeps references
// to the document and the options, so both must outlive it.
class Builder {
public:
    Builder(const Document& doc, const ImportOptions& options);
    Imported build();

private:
    using Made = std::optional<std::pair<int, std::vector<Element>>>;
    // Returns the kind of segment and the elements in the frame's units, or nullopt for an entity
    // that draws nothing.
    Made convert(const Entity& e, const Frame& frame);
    Made polyline(const Entity& e, double f);
    Made text(const Entity& e, const Frame& frame);
    // Sizes of text are in paper millimetres in both written frames, though positions in the
    // figure stay in figure millimetres. So only figure_ gets the scale here; model_title_ has it
    // in its factor already. The frame is recognised by its address, and a copy of figure_ passed
    // in would lose the scale.
    double paper_size(double size, const Frame& frame) const {
        return size * frame.factor * (&frame == &figure_ ? scale_ : 1.0);
    }
    void add(Frame& frame, int kind, const std::string& layer, std::vector<Element>&& elements);
    std::string linetype_name(const Entity& e) const;

    const Document& doc_;
    const ImportOptions& options_;
    double unit_ = 1.0, scale_;
    // figure_ and title_ are the frames written out; model_title_ gathers the title layers drawn
    // in model space, and build joins it to title_ at the end.
    Frame figure_, title_, model_title_;
    Counts written_, skipped_;
    // Totals over all frames together, since the limits hold for the whole drawing.
    long elements_ = 0, points_ = 0, text_ = 0;
};

Builder::Builder(const Document& doc, const ImportOptions& options)
    : doc_(doc), options_(options), scale_(options.scale_given ? options.scale : 1.0) {
    long insunits = doc.insunits;
    // force_units overrides what the file states, while units only fills in for a file that states
    // 0.
    if (options.force_units >= 0)
        insunits = options.force_units;
    else if (insunits == 0 && options.units >= 0)
        insunits = options.units;
    // Millimetres per unit, as the Python import has them.
    static const std::map<long, double> mm = {{1, 25.4},  {2, 304.8}, {3, 1609344.0},
                                              {4, 1.0},   {5, 10.0},  {6, 1000.0},
                                              {7, 1e6},   {10, 914.4}};
    auto found = mm.find(insunits);
    // Code 0 is not in the map and leaves unit_ at 1.0, so a drawing without units is taken as
    // millimetres; any other code not listed declines the document.
    if (found != mm.end())
        unit_ = found->second;
    else if (insunits != 0)
        throw Declined("units not handled");
    figure_.factor = unit_;
    title_.factor = unit_;
    // Title layers in model space are drawn at the figure's size and must be brought to paper:
    // with metres (1000) and a scale of 0.01, one unit becomes 10 mm.
    model_title_.factor = unit_ * scale_;
}

std::string Builder::linetype_name(const Entity& e) const {
    std::string name = upper(e.linetype);
    if (name == "BYBLOCK") return "CONTINUOUS";
    // The layer is looked up in upper case, as the document reader stores its keys; a layer that
    // is not in the table counts as CONTINUOUS.
    if (name == "BYLAYER") {
        auto found = doc_.layer_linetypes.find(upper(e.layer));
        return found != doc_.layer_linetypes.end() ? found->second : "CONTINUOUS";
    }
    return e.linetype;
}

void Builder::add(Frame& frame, int kind, const std::string& layer,
                  std::vector<Element>&& elements) {
    // The limits are checked before anything is placed, and the points counted are those of
    // polylines only.
    elements_ += static_cast<long>(elements.size());
    if (elements_ > MAX_ELEMENTS) throw Declined("the limit of elements");
    for (const Element& e : elements)
        if (e.shape == Shape::Polyline) points_ += static_cast<long>(e.numbers.size() / 2);
    if (points_ > MAX_POINTS) throw Declined("the limit of points");
    // Each comment is a segment of its own and is not entered in open, so later figure entities of
    // the layer go on filling the segment they had before it.
    if (kind == COMMENT_SEGMENT) {
        frame.segments.push_back({kind, std::move(elements)});
        return;
    }
    auto key = std::make_pair(kind, layer);
    auto found = frame.open.find(key);
    // With 500 elements in a layer's open segment, the next entity starts a new one, and open is
    // turned to it; the full one stays where it is in the order.
    if (found == frame.open.end() ||
        frame.segments[found->second].elements.size() >= SEGMENT_ELEMENTS) {
        frame.segments.push_back({kind, {}});
        frame.open[key] = frame.segments.size() - 1;
        found = frame.open.find(key);
    }
    auto& into = frame.segments[found->second].elements;
    for (Element& e : elements) into.push_back(std::move(e));
}

Builder::Made Builder::convert(const Entity& e, const Frame& frame) {
    double f = frame.factor;
    switch (e.kind) {
        case Kind::Line:
            return std::make_pair(FIGURE_SEGMENT, std::vector<Element>{
                {Shape::Line, {e.p[0] * f, e.p[1] * f, e.q[0] * f, e.q[1] * f}, {}, 0}});
        case Kind::Point:
            return std::make_pair(FIGURE_SEGMENT, std::vector<Element>{
                {Shape::Point, {e.p[0] * f, e.p[1] * f}, {}, 0}});
        case Kind::Circle:
            return std::make_pair(FIGURE_SEGMENT, std::vector<Element>{
                {Shape::Circle, {e.p[0] * f, e.p[1] * f, std::fabs(e.radius) * f}, {}, 0}});
        case Kind::Arc: {
            // The ends are computed in the file's units with the radius as signed, and scaled
            // afterwards; the order of these operations decides the last digits of the numbers
            // written. Only the radius stored is made positive.
            double cx = e.p[0], cy = e.p[1], r = e.radius;
            double a1 = e.start_angle * DEGREES, a2 = e.end_angle * DEGREES;
            double sx = cx + r * std::cos(a1), sy = cy + r * std::sin(a1);
            double ex = cx + r * std::cos(a2), ey = cy + r * std::sin(a2);
            return std::make_pair(FIGURE_SEGMENT, std::vector<Element>{
                {Shape::Arc, {cx * f, cy * f, sx * f, sy * f, ex * f, ey * f, std::fabs(r) * f},
                 {}, 0}});
        }
        case Kind::LwPolyline:
            return polyline(e, f);
        case Kind::Text:
            return text(e, frame);
    }
    // A kind without a case above yields nothing, and build counts it as skipped.
    return std::nullopt;
}

Builder::Made Builder::polyline(const Entity& e, double f) {
    std::vector<Vertex> vertices = e.vertices;
    // Closing repeats the first vertex, so a closed triangle gives four points. A single vertex is
    // left alone, makes no run and ends up skipped.
    if (e.closed && vertices.size() > 1) vertices.push_back(vertices[0]);
    std::vector<Element> elements;
    std::vector<double> run;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const Vertex &a = vertices[i], &b = vertices[i + 1];
        // A bulge belongs to the stretch from a to b and matters only where these differ. The last
        // vertex of an open polyline begins no stretch, so its bulge is not looked at.
        if (std::fabs(a.bulge) > 1e-12 && (a.x != b.x || a.y != b.y))
            throw Declined("a polyline with arcs");
        if (run.empty()) run = {a.x * f, a.y * f};
        run.push_back(b.x * f);
        run.push_back(b.y * f);
    }
    if (run.size() > 2) elements.push_back({Shape::Polyline, std::move(run), {}, 0});
    if (elements.empty()) return std::nullopt;
    return std::make_pair(FIGURE_SEGMENT, std::move(elements));
}

Builder::Made Builder::text(const Entity& e, const Frame& frame) {
    long length = static_cast<long>(e.text.size());
    // Counted before the test for blanks, so a text of spaces that is skipped still adds to the
    // total.
    text_ += length;
    if (length > MAX_TEXT || text_ > MAX_TEXT_TOTAL) throw Declined("the limit of text");
    if (e.text.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    double height = e.height, width_factor = e.width;
    double angle = e.rotation * DEGREES;
    double bx = e.p[0], by = e.p[1];
    // An aligned text is placed by its second point, and the start of the text has to be worked
    // back from it. Alignments 3 and 5, and a text without that point, keep the first point.
    // halign must be 0 to 5 and valign 0 to 3, as they index the arrays below.
    if ((e.halign || e.valign) && e.halign != 3 && e.halign != 5 && e.has_q) {
        double width = CHARACTER_WIDTH * height * width_factor * static_cast<double>(length);
        static const double across[] = {0.0, 0.5, 1.0, 0.0, 0.5, 0.0};
        static const double up[] = {0.0, 0.0, 0.5, 1.0};
        double dx = across[e.halign] * width;
        double dy = up[e.valign] * height;
        // This alignment is centred on the height whatever valign says.
        if (e.halign == 4) dy = 0.5 * height;
        double local = e.rotation * DEGREES;
        // (dx, dy) leads from the start of the text to its alignment point and is turned by the
        // rotation before it is subtracted. Four characters of height 10, centred both ways, are
        // 24 wide, so dx = 12 and dy = 5: the start is at q - (12, 5) unrotated, and at q + (5,
        // -12) when turned by 90 degrees.
        bx = e.q[0] - dx * std::cos(local) + dy * std::sin(local);
        by = e.q[1] - dx * std::sin(local) - dy * std::cos(local);
    }
    double f = frame.factor;
    double h = paper_size(height, frame);
    // The position takes the frame's factor, the sizes paper_size. The last four numbers are
    // charSize: a height of 2.5 on paper with a width factor of 0.8 gives 2.5, 2, 0 and 4.
    Element comment{Shape::Comment,
                    {bx * f, by * f, angle, h, h * width_factor, 0.0,
                     paper_size(1.6 * height, frame)},
                    e.text, 0};
    return std::make_pair(COMMENT_SEGMENT, std::vector<Element>{std::move(comment)});
}

void append_numbers(std::string& out, const double* v, size_t n) {
    out += '[';
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        append_repr(out, v[i]);
    }
    out += ']';
}

// Only the quote and the backslash are escaped and other bytes go out as they are; JSON allows no
// raw control characters in a string, so s must hold none.
void append_string(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void append_element(std::string& out, const Element& e) {
    const std::vector<double>& v = e.numbers;
    switch (e.shape) {
        case Shape::Line: out += "{\"line\":"; break;
        case Shape::Arc: out += "{\"arc\":"; break;
        case Shape::Circle: out += "{\"circle\":"; break;
        case Shape::Point: out += "{\"point\":"; break;
        case Shape::Polyline:
            out += "{\"polyline\":[";
            for (size_t i = 0; i < v.size(); i += 2) {
                if (i) out += ',';
                append_numbers(out, &v[i], 2);
            }
            out += ']';
            break;
        case Shape::Comment:
            out += "{\"comment\":{\"kind\":" + std::to_string(PLAIN_COMMENT) + ",\"text\":";
            append_string(out, e.text);
            out += ",\"at\":";
            append_numbers(out, &v[0], 2);
            out += ",\"angle\":";
            append_repr(out, v[2]);
            out += ",\"placement\":0,\"charSize\":";
            append_numbers(out, &v[3], 4);
            out += ",\"fields\":{}}}";
            // A comment has closed its own braces and carries no style, so it must not reach the
            // common ending below.
            return;
    }
    if (e.shape != Shape::Polyline) append_numbers(out, v.data(), v.size());
    if (e.style) out += ",\"style\":" + std::to_string(e.style);
    out += '}';
}

// Layers are not written; they show only in which elements share a segment.
void append_frame(std::string& out, int number, const double* origin,
                  const std::vector<Segment>& segments) {
    out += "{\"frame\":" + std::to_string(number) + ",\"origin\":";
    append_numbers(out, origin, 2);
    out += ",\"segments\":[";
    for (size_t s = 0; s < segments.size(); ++s) {
        if (s) out += ',';
        out += "{\"type\":" + std::to_string(segments[s].type) + ",\"elements\":[";
        const auto& elements = segments[s].elements;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i) out += ',';
            append_element(out, elements[i]);
        }
        out += "]}";
    }
    out += "]}";
}

// A frame's origin, box and numbers of segments and elements, as the layout asks for them.
void append_frame_outline(std::string& out, const double* origin,
                          const std::optional<std::array<double, 4>>& box,
                          const std::vector<Segment>& segments) {
    out += "{\"origin\":";
    append_numbers(out, origin, 2);
    out += ",\"box\":";
    if (box)
        append_numbers(out, box->data(), 4);
    else
        out += "null";
    size_t elements = 0;
    for (const Segment& segment : segments) elements += segment.elements.size();
    out += ",\"segments\":" + std::to_string(segments.size()) +
           ",\"elements\":" + std::to_string(elements) + '}';
}

Imported Builder::build() {
    // With as_title the whole document goes into title_ and title_layers has no effect; otherwise
    // entities go to figure_ or, by their layer, to model_title_.
    Frame& frame = options_.as_title ? title_ : figure_;
    bool by_layer = !options_.as_title;
    std::map<std::pair<std::string, std::string>, int> styles;
    for (const Entity& e : doc_.modelspace) {
        Frame* target = &frame;
        if (by_layer && options_.title_layers.count(upper(e.layer))) target = &model_title_;
        Made made = convert(e, *target);
        if (!made) {
            count(skipped_, e.type);
            continue;
        }
        // JSON has no form for infinity or NaN, so such a number has to stop the import before it
        // is placed.
        for (const Element& element : made->second)
            for (double v : element.numbers)
                if (!std::isfinite(v)) throw Declined("a number not finite");
        // The layer is part of the key because a linetype of BYLAYER means something different on
        // each layer.
        auto key = std::make_pair(e.linetype, e.layer);
        auto found = styles.find(key);
        if (found == styles.end())
            found = styles.emplace(key, linetype_style(linetype_name(e))).first;
        if (found->second && made->first == FIGURE_SEGMENT)
            for (Element& element : made->second) element.style = found->second;
        add(*target, made->first, e.layer, std::move(made->second));
        count(written_, e.type);
    }
    // One of the two is empty here: title_ is filled only with as_title, and model_title_ only
    // without it.
    for (Segment& segment : model_title_.segments) title_.segments.push_back(std::move(segment));

    double figure_origin[2] = {0.0, 0.0};
    auto title_box = segments_box(title_.segments);
    auto figure_box = segments_box(figure_.segments);
    // Kept before the box is turned into paper millimetres below, because the outline gives the
    // box in the frame's own units.
    auto figure_extent = figure_box;
    if (figure_box)  // on paper
        for (int i = 0; i < 4; ++i)
            (*figure_box)[i] = ((*figure_box)[i] + figure_origin[i % 2]) * scale_;
    // The title decides the paper where it has elements, else the figure does, else there is no
    // extent at all.
    std::array<double, 4> paper_box = title_box    ? *title_box
                                      : figure_box ? *figure_box
                                                   : std::array<double, 4>{0.0, 0.0, 0.0, 0.0};
    double middle[2] = {(paper_box[0] + paper_box[2]) / 2, (paper_box[1] + paper_box[3]) / 2};
    // The middle of the paper box is put at 0, 0. It is in paper millimetres, so the figure's
    // origin needs it divided by the scale: a title box of 420 by 297 from 0, 0 has its middle at
    // 210, 148.5, and at scale 0.1 the figure's origin is -2100, -1485 and the title's -210,
    // -148.5.
    for (int i = 0; i < 2; ++i) figure_origin[i] = figure_origin[i] - middle[i] / scale_;
    double width = paper_box[2] - paper_box[0], height = paper_box[3] - paper_box[1];
    // Stays in force when the box has no width or no height, as with a single horizontal line.
    double paper[2] = {420.0, 297.0};
    if (width > 0 && height > 0) {
        paper[0] = width;
        paper[1] = height;
    }
    double title_origin[2] = {-middle[0], -middle[1]};
    // The elements were finite, but sums and the division can still overflow, and a scale of 0
    // makes the figure's origin infinite or NaN.
    for (double v : {figure_origin[0], figure_origin[1], paper[0], paper[1], title_origin[0],
                     title_origin[1]})
        if (!std::isfinite(v)) throw Declined("a number not finite");

    Imported result;
    std::string& out = result.drawing;
    // An estimate that saves regrowing the string, not a bound on its length.
    out.reserve(64 * static_cast<size_t>(elements_) + 256);
    out += "{\"format\":\"vek-drawing\",\"version\":3,\"scale\":";
    append_repr(out, scale_);
    out += ",\"frameScale\":1.0,\"paper\":";
    append_numbers(out, paper, 2);
    out += ",\"frames\":[";
    // Both frames are written even when empty, the figure always as 1 and the title as 2.
    append_frame(out, 1, figure_origin, figure_.segments);
    out += ',';
    append_frame(out, 2, title_origin, title_.segments);
    out += "]}";
    std::string& outline = result.outline;
    outline = "{\"scale\":";
    append_repr(outline, scale_);
    outline += ",\"frameScale\":1.0,\"paper\":";
    append_numbers(outline, paper, 2);
    outline += ",\"frames\":[";
    append_frame_outline(outline, figure_origin, figure_extent, figure_.segments);
    outline += ',';
    append_frame_outline(outline, title_origin, title_box, title_.segments);
    outline += "]}";
    result.written = std::move(written_);
    result.skipped = std::move(skipped_);
    return result;
}

}  // namespace

// Each call has a Builder of its own, so the totals and counts start from zero for every document.
Imported build_drawing(const Document& doc, const ImportOptions& options) {
    return Builder(doc, options).build();
}
