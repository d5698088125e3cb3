#include "dump_reader.h"

#include <cmath>

namespace {

// Python's integer(): a whole number of 32 bits.
double integer(double v) {
    if (v != std::floor(v) || !(v >= -2147483648.0 && v <= 2147483647.0))
        throw Decline("an integer was expected");
    return v;
}

void numbers(JsonCursor& json, std::vector<double>& out, size_t count) {
    size_t start = out.size();
    json.list([&] { out.push_back(json.number()); });
    if (out.size() - start != count)
        throw Decline("too few or too many numbers");
}

void point(JsonCursor& json, double* xy) {
    std::vector<double> v;
    numbers(json, v, 2);
    xy[0] = v[0];
    xy[1] = v[1];
}

void points(JsonCursor& json, std::vector<double>& out) {
    json.list([&] { numbers(json, out, 2); });
}

void rectangle(JsonCursor& json, Element& e) {
    size_t lists = 0, items = 0;
    json.list([&] {
        ++items;
        if (json.peek() == '[') {
            ++lists;
            numbers(json, e.values, 2);
        } else {
            e.values.push_back(json.number());
        }
    });
    if (items != 4 || (lists != 0 && lists != 4))
        throw Decline("a rectangle has two corners or four");
    e.corners = lists == 4;
}

void comment(JsonCursor& json, Element& e) {
    bool kind = false, text = false, at = false;
    json.object([&](const std::string& key) {
        if (key == "kind") {
            double v = integer(json.number());
            if (v < 33 || v > 39)
                throw Decline("comment kind 33 to 39 was expected");
            kind = true;
        } else if (key == "text") {
            e.text = json.string();
            text = true;
        } else if (key == "at") {
            point(json, e.at);
            at = true;
        } else if (key == "angle") {
            e.angle = json.number();
        } else if (key == "placement") {
            integer(json.number());
        } else if (key == "charSize") {
            std::vector<double> v;
            numbers(json, v, 4);
            for (int i = 0; i < 4; ++i)
                e.size[i] = v[static_cast<size_t>(i)];
        } else if (key == "fields") {
            json.object([&](const std::string& offset) {
                // Offsets as the host writes them: multiples of 8 from 96 to 264.
                bool known = false;
                for (int o = 96; o <= 264; o += 8)
                    known = known || offset == std::to_string(o);
                if (!known)
                    throw Decline("a comment field offset the tool does not read");
                json.number();
            });
        } else {
            throw Decline("a key the tool does not read");
        }
    });
    if (!kind || !text || !at)
        throw Decline("a comment has a kind, a text and a position");
}

void element(JsonCursor& json, Element& e) {
    e.kind = Element::None;
    e.values.clear();
    e.corners = false;
    e.has_style = false;
    e.text.clear();
    e.angle = 0.0;
    e.size[0] = 2.5, e.size[1] = 2.5, e.size[2] = 0.0, e.size[3] = 5.0;
    int kinds = 0;
    json.object([&](const std::string& key) {
        struct Geometry {
            const char* key;
            Element::Kind kind;
            size_t count;
        };
        static const Geometry geometry[] = {{"line", Element::Line, 4},
                                            {"circle", Element::Circle, 3},
                                            {"arc", Element::Arc, 7},
                                            {"point", Element::Point, 2}};
        for (const Geometry& g : geometry) {
            if (key == g.key) {
                e.kind = g.kind;
                numbers(json, e.values, g.count);
                if ((g.kind == Element::Circle || g.kind == Element::Arc) && e.values.back() < 0)
                    throw Decline("a radius was expected");
                ++kinds;
                return;
            }
        }
        if (key == "polyline") {
            e.kind = Element::Polyline;
            points(json, e.values);
            if (e.values.size() < 4)
                throw Decline("a polyline has two or more points");
        } else if (key == "rectangle") {
            e.kind = Element::Rectangle;
            rectangle(json, e);
        } else if (key == "comment") {
            e.kind = Element::Comment;
            comment(json, e);
        } else if (key == "dimension") {
            // Checked where it is written; its points give its box.
            e.kind = Element::Dimension;
            json.object([&](const std::string& member) {
                if (member == "points")
                    points(json, e.values);
                else
                    json.skip(6);
            });
        } else if (key == "style") {
            e.style = integer(json.number());
            if (e.style < 0)
                throw Decline("a line style was expected");
            e.has_style = true;
            return;
        } else {
            throw Decline("a key the tool does not read");
        }
        ++kinds;
    });
    if (kinds != 1)
        throw Decline("an element has exactly one kind");
}

class Reader {
public:
    Reader(JsonCursor& json, DumpVisitor& visitor) : json_(json), visitor_(visitor) {}

    DumpHead read() {
        bool format = false, version = false, frames = false;
        json_.object([&](const std::string& key) {
            if (key == "format") {
                format = json_.string() == "vek-drawing";
            } else if (key == "version") {
                double v = integer(json_.number());
                version = v == 2 || v == 3;
            } else if (key == "scale" || key == "frameScale") {
                double v = json_.number();
                if (!(v > 0))
                    throw Decline("a positive number was expected");
                (key == "scale" ? head_.scale : head_.frame_scale) = v;
            } else if (key == "paper") {
                std::vector<double> v;
                numbers(json_, v, 2);
                if (!(v[0] > 0 && v[1] > 0))
                    throw Decline("a paper size was expected");
            } else if (key == "view") {
                view();
            } else if (key == "frames") {
                if (!(head_.scale > 0 && head_.frame_scale > 0))
                    throw Decline("frames before the scales");
                json_.list([&] { frame(); });
                frames = true;
            } else if (key == "path") {
                json_.string();
            } else if (key == "modified") {
                json_.boolean();
            } else if (key == "currentFrame") {
                json_.number();
            } else {
                throw Decline("a key the tool does not read");
            }
        });
        if (!json_.at_end())
            throw Decline("text after the value");
        if (!format || !version || !frames)
            throw Decline("not a drawing file");
        return head_;
    }

private:
    void view() {
        json_.object([&](const std::string& key) {
            double xy[2];
            if (key == "display") {
                point(json_, xy);
            } else if (key == "zoom") {
                if (!json_.null()) {
                    std::vector<double> v;
                    numbers(json_, v, 4);
                }
            } else {
                throw Decline("a key the tool does not read");
            }
        });
    }

    void frame() {
        int number = 0;
        bool has_origin = false, has_segments = false;
        double origin[2] = {0.0, 0.0};
        json_.object([&](const std::string& key) {
            if (key == "frame") {
                double v = integer(json_.number());
                if (v != 1 && v != 2)
                    throw Decline("frame 1 or 2 was expected");
                number = static_cast<int>(v);
                if (seen_[number])
                    throw Decline("a frame is given twice");
                seen_[number] = true;
            } else if (key == "origin") {
                point(json_, origin);
                has_origin = true;
            } else if (key == "segments") {
                if (number == 0 || !has_origin)
                    throw Decline("segments before the frame's number and origin");
                json_.list([&] { segment(number, origin); });
                has_segments = true;
            } else {
                throw Decline("a key the tool does not read");
            }
        });
        if (!has_segments)
            throw Decline("a frame has segments");
    }

    void segment(int frame, const double origin[2]) {
        bool type = false, has_source = false, read = false;
        const char* begin = json_.here();
        const char* elements = nullptr;
        std::string source;
        json_.object([&](const std::string& key) {
            if (key == "type") {
                double v = integer(json_.number());
                if (v < 0 || v > 2)
                    throw Decline("segment type 0, 1 or 2 was expected");
                type = true;
            } else if (key == "attributes") {
                json_.list([&] { integer(json_.number()); });
            } else if (key == "id") {
                json_.number();
            } else if (key == "transient") {
                if (json_.boolean())
                    throw Decline("a preview segment");
            } else if (key == "source") {
                if (!json_.null())
                    source = json_.string();
                has_source = true;
            } else if (key == "elements") {
                elements = json_.here();
                // Read at once when its source is known, else once it is.
                read = has_source;
                if (read)
                    this->elements(frame, origin, source);
                else
                    json_.skip(8);
            } else {
                throw Decline("a key the tool does not read");
            }
        });
        if (!type || !elements)
            throw Decline("a segment has a type and elements");
        const char* end = json_.at();
        if (!read) {
            json_.seek(elements);
            this->elements(frame, origin, source);
            json_.seek(end);
        }
        visitor_.segment_end(begin, end);
    }

    void elements(int frame, const double origin[2], const std::string& source) {
        visitor_.segment(frame, origin, head_, source);
        int position = ++segments_[frame];
        int number = 0;
        json_.list([&] {
            const char* begin = json_.here();
            element(json_, element_);
            visitor_.element(element_, {position, ++number, begin, json_.here()});
        });
    }

    JsonCursor& json_;
    DumpVisitor& visitor_;
    DumpHead head_;
    bool seen_[3] = {false, false, false};
    int segments_[3] = {0, 0, 0};
    Element element_;
};

}  // namespace

DumpHead read_dump(JsonCursor& json, DumpVisitor& visitor) {
    return Reader(json, visitor).read();
}
