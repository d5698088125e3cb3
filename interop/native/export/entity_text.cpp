/*
 * Writes one element at a time as DXF tags at the end of a string: type and handle, the tags
 * shared by its layer and line style, then the numbers of its kind moved and scaled to paper.
 * append() keeps the shared tags of the last layer and rebuilds them when the layer changes;
 * comments go on to comment(), which chooses between TEXT and MTEXT. Coordinates and sizes pass
 * through checked(), and a throw may leave half an element in the string, so the caller must drop
 * that text. The kept tags change inside a const method, so threads need a copy of EntityText
 * each.
 */
#include "entity_text.h"

#include <cmath>

#include "decline.h"
#include "layer_names.h"
#include "python_repr.h"

namespace {

// Python's math.degrees().
const double RAD_TO_DEG = 180.0 / 3.141592653589793238462643383279502884;

// Infinity and NaN both stop here, so neither is ever written as a number.
double checked(double v) {
    if (!std::isfinite(v))
        throw Decline("its place on paper is beyond double");
    return v;
}

// code brings its own line break, so one call adds a whole pair of lines, code and value.
void tag(std::string& out, const char* code, double value) {
    out += code;
    append_repr(out, checked(value));
    out += '\n';
}

// The origin is added before scaling: ox 10, x 5 and k 2 give 30. Polyline corners pass z as false
// and get no 30 tag.
void point(std::string& out, const Place& place, double x, double y, bool z) {
    tag(out, " 10\n", (place.ox + x) * place.k);
    tag(out, " 20\n", (place.oy + y) * place.k);
    if (z)
        out += " 30\n0.0\n";
}

// math.degrees(math.atan2(y, x)); an infinite difference, where Python takes a way of its own,
// is declined.
double degrees_of(double y, double x) {
    if (!std::isfinite(y) || !std::isfinite(x))
        throw Decline("an arc beyond double");
    return std::atan2(y, x) * RAD_TO_DEG;
}

// The handle goes out in upper-case hexadecimal without leading zeros. Its digits are gathered
// lowest first and written backwards: 0x1AF is stored as F, A, 1 and comes out as 1AF.
void head(std::string& out, const char* type, unsigned long long handle) {
    out += "  0\n";
    out += type;
    out += "\n  5\n";
    char hex[20];
    int n = 0;
    // The test comes last so that handle 0 still gives one digit.
    do {
        hex[n++] = "0123456789ABCDEF"[handle & 15];
        handle >>= 4;
    } while (handle);
    while (n)
        out += hex[--n];
    out += '\n';
}

}  // namespace

void EntityText::append(std::string& out, const Element& e, const Place& place,
                        const std::string& layer, unsigned long long handle) const {
    // Indexed by e.kind, so the entries must stay in the order of Element::Kind. Polylines and
    // rectangles share one DXF type.
    static const char* types[] = {"", "LINE", "CIRCLE", "ARC", "POINT", "LWPOLYLINE",
                                  "LWPOLYLINE", nullptr};
    // Elements come in runs of one layer, so the shared tags are built once a run. styled_ holds
    // the layer's name too and has to be rebuilt along with plain_.
    if (layer != layer_) {
        layer_ = layer;
        plain_ = "330\n" + owner_ + "\n100\nAcDbEntity\n  8\n" + layer + "\n";
        styled_.clear();
        for (const auto& [style, name] : linetypes_)
            styled_[style] = name.empty() ? plain_ : plain_ + "  6\n" + name + "\n";
    }
    const std::string* found = &plain_;
    // A style that linetypes_ does not list falls back to the plain tags, the same text as a style
    // listed with an empty name.
    if (e.has_style) {
        auto linetype = styled_.find(static_cast<int>(e.style));
        if (linetype != styled_.end())
            found = &linetype->second;
    }
    const std::string& common = *found;
    const std::vector<double>& v = e.values;
    if (e.kind == Element::Comment) {
        comment(out, e, place, common, handle);
        return;
    }
    head(out, types[e.kind], handle);
    out += common;
    switch (e.kind) {
    case Element::Line:
        out += "100\nAcDbLine\n";
        point(out, place, v[0], v[1], true);
        tag(out, " 11\n", (place.ox + v[2]) * place.k);
        tag(out, " 21\n", (place.oy + v[3]) * place.k);
        out += " 31\n0.0\n";
        break;
    case Element::Point:
        out += "100\nAcDbPoint\n";
        point(out, place, v[0], v[1], true);
        break;
    case Element::Circle:
        out += "100\nAcDbCircle\n";
        point(out, place, v[0], v[1], true);
        tag(out, " 40\n", v[2] * place.k);
        break;
    case Element::Arc:
        out += "100\nAcDbCircle\n";
        point(out, place, v[0], v[1], true);
        tag(out, " 40\n", v[6] * place.k);
        out += "100\nAcDbArc\n";
        // An arc's values are its centre, start point, end point and radius. The angles come from
        // differences within the drawing, so origin and scale play no part: centre 0,0 and start
        // 0,5 give 90.
        tag(out, " 50\n", degrees_of(v[3] - v[1], v[2] - v[0]));
        tag(out, " 51\n", degrees_of(v[5] - v[1], v[4] - v[0]));
        break;
    case Element::Polyline:
    case Element::Rectangle: {
        bool closed = e.kind == Element::Rectangle;
        // Two opposite corners are spread to four, going round: 0,0 and 4,3 become 0,0 4,0 4,3
        // 0,3. Flag 70 set to 1 closes the outline, so the first corner is not repeated.
        std::vector<double> corners = v;
        if (closed && !e.corners)
            corners = {v[0], v[1], v[2], v[1], v[2], v[3], v[0], v[3]};
        out += "100\nAcDbPolyline\n 90\n" + std::to_string(corners.size() / 2) + "\n 70\n" +
               (closed ? "1" : "0") + "\n";
        for (size_t i = 0; i < corners.size(); i += 2)
            point(out, place, corners[i], corners[i + 1], false);
        break;
    }
    default:
        throw Decline("an element the tool does not write");
    }
}

void EntityText::comment(std::string& out, const Element& e, const Place& place,
                         const std::string& common, unsigned long long handle) const {
    // The width factor is a ratio to the height: sizes 2 and 3 give 1.5. Sizes of 0 or less fall
    // back to 2.5 and 1. Only the position is scaled by place.k, not the height.
    double height = e.size[0] > 0 ? e.size[0] : 2.5;
    double width = e.size[1] > 0 ? e.size[1] / height : 1.0;
    // Checked before anything is written, as the export checks them.
    checked((place.ox + e.at[0]) * place.k);
    checked((place.oy + e.at[1]) * place.k);
    checked(height);
    checked(width);
    double rotation = checked(e.angle * RAD_TO_DEG);
    std::string content = escaped(e.text);
    std::string angle;
    // Made ahead as a string because TEXT takes it before the style and MTEXT after it; an angle
    // of 0 writes no tag.
    if (rotation != 0) {
        angle = " 50\n";
        append_repr(angle, rotation);
        angle += '\n';
    }
    // Equal strings mean that escaping changed nothing, so the text is plain ASCII. Another width
    // than 1 forces a TEXT whatever the content, as the MTEXT below writes no width.
    if (content == e.text || width != 1.0) {
        // A TEXT: its content without trailing carets, its width factor above 0.
        if (!(width > 0))
            width = 1.0;
        size_t end = content.find_last_not_of('^');
        content.resize(end == std::string::npos ? 0 : end + 1);
        head(out, "TEXT", handle);
        out += common;
        out += "100\nAcDbText\n";
        point(out, place, e.at[0], e.at[1], true);
        tag(out, " 40\n", height);
        out += "  1\n" + content + "\n" + angle + "  7\n" + text_style_ + "\n";
        if (width != 1.0)
            tag(out, " 41\n", width);
        out += "100\nAcDbText\n";
        return;
    }
    // An MTEXT: the content in pieces of 250, never cut before a caret.
    std::vector<std::string> chunks;
    // A full piece that ends in a caret gives it to the next one: with a caret at index 249, the
    // first piece holds 0 to 248 and the second starts at 249. Each full piece still moves pos on
    // by 249 or more, so the loop ends.
    for (size_t pos = 0; pos < content.size();) {
        std::string chunk = content.substr(pos, 250);
        if (chunk.size() < 250) {
            chunks.push_back(chunk);
            break;
        }
        pos += 250;
        if (chunk.back() == '^') {
            chunk.pop_back();
            --pos;
        }
        chunks.push_back(chunk);
    }
    if (chunks.empty())
        chunks.push_back("");
    head(out, "MTEXT", handle);
    out += common;
    out += "100\nAcDbMText\n";
    point(out, place, e.at[0], e.at[1], true);
    tag(out, " 40\n", height);
    out += " 71\n7\n";
    // The pieces before the last go under code 3, and the last one under code 1.
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        out += "  3\n" + chunks[i] + "\n";
    out += "  1\n" + chunks.back() + "\n  7\n" + text_style_ + "\n" + angle;
}
