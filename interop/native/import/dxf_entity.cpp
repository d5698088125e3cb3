/*
 * Turns the tags of one entity into an Entity, or throws Declined as soon as something in them is
 * not plainly handled. read_entity walks the tags once, filling fields and noting what it has
 * seen, and then makes the checks that need the whole entity: its space, its plane and its
 * required points. A polyline repeats codes from vertex to vertex, so its own part goes to
 * read_polyline. Both count on read_tags having run first, which parsed the numbers, checked the
 * integers and made sure of a y after each x.
 */
#include "dxf_entity.h"

#include "decline.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// Coordinates beyond this are not plainly a drawing's: the Python import takes the file.
constexpr double LARGEST = 1e12;

// The value is a view with no terminator of its own, so it is copied before strtol reads it. The
// codes passed here (67, 70, 72, 73) went through check_int, so strtol meets a whole number.
long int_value(const Tag& tag) {
    std::string text(tag.value);
    return std::strtol(text.c_str(), nullptr, 10);
}

double coordinate(double v) {
    // The negated test also declines NaN, which a plain > would let through; 1e12 itself passes.
    if (!(std::fabs(v) <= LARGEST)) throw Declined("a huge number");
    return v;
}

// Text of one line as the import shows it unchanged: no special characters (%%, ^, \U+).
std::string plain_text(std::string_view text) {
    for (char c : text)
        if (c == '%' || c == '^' || c == '\\') throw Declined("a text with special characters");
    return std::string(text);
}

// Codes accepted whatever the entity's type. read_entity keeps the values of 8, 6, 330 and 67; the
// others are listed so that they do not decline the file.
bool is_entity_code(int code) {
    switch (code) {
        case 5: case 330: case 8: case 6: case 62: case 370: case 48: case 60: case 67:
        case 420: case 430: case 440: case 284: case 347: case 348: case 380: case 390:
            return true;
        default:
            return false;
    }
}

void read_polyline(const std::vector<Tag>& tags, Entity& e, size_t begin, size_t end);

}  // namespace

Entity read_entity(const std::vector<Tag>& tags, size_t at, size_t end, const Spaces& spaces) {
    std::string_view type = tags[at].value;
    size_t begin = at + 1;
    Entity e;
    // A view into the file's bytes, unlike layer and linetype, which are copies: the bytes must
    // outlive the Entity.
    e.type = type;
    if (type == "LINE") e.kind = Kind::Line;
    else if (type == "POINT") e.kind = Kind::Point;
    else if (type == "CIRCLE") e.kind = Kind::Circle;
    else if (type == "ARC") e.kind = Kind::Arc;
    else if (type == "LWPOLYLINE") e.kind = Kind::LwPolyline;
    else if (type == "TEXT") e.kind = Kind::Text;
    else throw Declined("an entity not handled");

    std::set<int> seen;
    bool has_p = false, has_radius = false, has_start = false, has_end = false;
    bool plane_given = false, plane_up = true;
    std::string_view owner;
    long paperspace = 0;
    size_t polyline_at = end;
    int markers = 0;
    for (size_t t = begin; t < end; ++t) {
        const Tag& tag = tags[t];
        int code = tag.code;
        if (code == 100) {
            ++markers;
            // An LWPOLYLINE must show AcDbEntity first and AcDbPolyline second. The loop stops at
            // the second marker, so the common codes are taken only before it and the rest is left
            // to read_polyline.
            if (e.kind == Kind::LwPolyline) {
                if (markers == 1 && tag.value != "AcDbEntity")
                    throw Declined("a polyline out of order");
                if (markers == 2) {
                    if (tag.value != "AcDbPolyline") throw Declined("a polyline out of order");
                    polyline_at = t + 1;
                    break;
                }
            }
            continue;
        }
        // A point's y and z are stepped over below and do not enter the set; the 100 markers,
        // which may repeat, have gone on to the next tag above.
        if (!seen.insert(code).second) throw Declined("a value twice");
        if (is_entity_code(code)) {
            if (code == 8) e.layer = std::string(tag.value);
            else if (code == 6) e.linetype = std::string(tag.value);
            else if (code == 330) owner = tag.value;
            else if (code == 67) paperspace = int_value(tag);
            continue;
        }
        if (e.kind == Kind::LwPolyline) throw Declined("a polyline out of order");
        if (code == 10 || code == 11) {
            double* point = code == 10 ? e.p : e.q;
            point[0] = coordinate(tag.number);
            // No bound check is needed: read_tags declines an x whose next tag is not its y.
            point[1] = coordinate(tags[t + 1].number);
            ++t;
            if (t + 1 < end && tags[t + 1].code == code + 20) {
                coordinate(tags[t + 1].number);
                ++t;
            }
            (code == 10 ? has_p : e.has_q) = true;
            if (code == 11 && e.kind != Kind::Line && e.kind != Kind::Text)
                throw Declined("a value not handled");
            continue;
        }
        if (code == 210) {
            if (t + 2 >= end || tags[t + 2].code != 230) throw Declined("a 2-D extrusion");
            plane_given = true;
            plane_up = tag.number == 0.0 && tags[t + 1].number == 0.0 &&
                       tags[t + 2].number == 1.0;
            t += 2;
            continue;
        }
        if (code == 39) continue;  // thickness: the sheet shows none
        // A continue in here takes the next tag; a break leads to the throw below, so a code not
        // listed for the kind declines the file.
        switch (e.kind) {
            case Kind::Circle:
            case Kind::Arc:
                if (code == 40) { e.radius = coordinate(tag.number); has_radius = true; continue; }
                if (e.kind == Kind::Arc && code == 50) {
                    e.start_angle = coordinate(tag.number); has_start = true; continue;
                }
                if (e.kind == Kind::Arc && code == 51) {
                    e.end_angle = coordinate(tag.number); has_end = true; continue;
                }
                break;
            case Kind::Point:
                if (code == 50) continue;  // the angle of its symbol
                break;
            case Kind::Text:
                if (code == 1) { e.text = plain_text(tag.value); continue; }
                if (code == 40) { e.height = coordinate(tag.number); continue; }
                if (code == 41) { e.width = coordinate(tag.number); continue; }
                if (code == 50) { e.rotation = coordinate(tag.number); continue; }
                if (code == 72) { e.halign = int_value(tag); continue; }
                if (code == 73) { e.valign = int_value(tag); continue; }
                if (code == 7 || code == 51 || code == 71) continue;  // style, slant, mirror
                break;
            default:
                break;
        }
        throw Declined("a value not handled");
    }
    // The owner decides first: the paper space's handle declines, the model space's passes even
    // with 67 set. Under another owner, a 67 other than 0 declines.
    if (owner == spaces.paper || (owner != spaces.model && paperspace != 0))
        throw Declined("an entity of paper space");
    // Lines and points hold world coordinates, so their extrusion does not move them; a circle,
    // arc or text lies in the plane it sets. A polyline's extrusion is checked in read_polyline.
    if (plane_given && !plane_up && e.kind != Kind::Line && e.kind != Kind::Point)
        throw Declined("an entity off the drawing plane");
    switch (e.kind) {
        case Kind::LwPolyline:
            if (markers < 2) throw Declined("a polyline out of order");
            read_polyline(tags, e, polyline_at, end);
            break;
        case Kind::Line:
            if (!has_p || !e.has_q) throw Declined("a line without its points");
            break;
        case Kind::Arc:
            if (!has_start || !has_end) throw Declined("an arc without its angles");
            [[fallthrough]];
        case Kind::Circle:
            if (!has_p || !has_radius) throw Declined("a circle without its size");
            break;
        case Kind::Text:
            if (!has_p) throw Declined("a text without its place");
            if (e.halign < 0 || e.halign > 5 || e.valign < 0 || e.valign > 3)
                throw Declined("a text alignment not handled");
            break;
        case Kind::Point:
            if (!has_p) throw Declined("a point without its place");
            break;
    }
    return e;
}

namespace {

void read_polyline(const std::vector<Tag>& tags, Entity& e, size_t begin, size_t end) {
    // Holds just the codes that may come once; 10, 42, 40 and 41 repeat from vertex to vertex.
    std::set<int> seen;
    for (size_t t = begin; t < end; ++t) {
        const Tag& tag = tags[t];
        int code = tag.code;
        if (code == 10) {
            e.vertices.push_back({coordinate(tag.number), coordinate(tags[t + 1].number), 0.0});
            ++t;
            if (t + 1 < end && tags[t + 1].code == 30) ++t;
        } else if (code == 42) {
            // The bulge belongs to the vertex read last: 10, 20, 42 = 1, 10, 20 gives the first
            // vertex 1 and leaves the second at 0. One before the first vertex is passed over.
            if (!e.vertices.empty()) e.vertices.back().bulge = coordinate(tag.number);
        } else if (code == 40 || code == 41) {
            continue;  // widths: the sheet's lines have none
        } else if (code == 210) {
            if (t + 2 >= end || tags[t + 2].code != 230 || !seen.insert(code).second)
                throw Declined("an extrusion not handled");
            if (!(tag.number == 0.0 && tags[t + 1].number == 0.0 && tags[t + 2].number == 1.0))
                throw Declined("a polyline off the drawing plane");
            t += 2;
        } else if (code == 90 || code == 70 || code == 43 || code == 38 || code == 39) {
            if (!seen.insert(code).second) throw Declined("a value twice");
            // The lowest bit alone means closed: 129 & 1 is 1, 128 & 1 is 0.
            if (code == 70) e.closed = int_value(tag) & 1;
            if (code == 38) coordinate(tag.number);
        } else {
            throw Declined("a polyline value not handled");
        }
    }
}

}  // namespace

// Changes a to z alone, whatever the locale, so a name gives the same key in every environment.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

