/*
 * Reads segments from a JSON list into out_: their elements, dimensions and boxes. read() calls
 * segment() for each one; that walks the keys and lets elements() read the list, add() store each
 * element and close() fill in the segment's end and box. element_, box_ and number_ are shared by
 * these steps, so one segment is read at a time. If piece_elements_ is set, add() hands out_ to
 * piece_ whenever it is full, even in the middle of a segment.
 */
#include "segment_reader.h"

#include <cmath>

#include "dump_values.h"

namespace {

// Takes four numbers or four lists. Both have four items, so the count of lists tells them apart,
// and a mix, such as two lists and two numbers, is refused.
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
    // EntityText::append() and add_element() go by this to tell four corners from two opposite
    // ones.
    e.corners = lists == 4;
}

// Kind, text and position must be given; angle and charSize may be missing and then keep the
// defaults set in element(). The kind, the placement and the fields are checked but not kept.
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
                // Compared as text, so "096" is refused although its number would fit.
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

// The same Element is filled again and again, so what a key may leave out is reset here, or an
// angle or style would carry over from the element before. The position is not reset, as a comment
// has to give it.
void element(JsonCursor& json, Element& e) {
    e.kind = Element::None;
    e.values.clear();
    e.corners = false;
    e.has_style = false;
    e.text.clear();
    e.angle = 0.0;
    e.size[0] = 2.5, e.size[1] = 2.5, e.size[2] = 0.0, e.size[3] = 5.0;
    // Counts the keys that give a geometry, a comment or a dimension; a style returns before the
    // count. None or two of them are refused at the end.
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
                // The radius comes last in both kinds, third in a circle and seventh in an arc.
                if ((g.kind == Element::Circle || g.kind == Element::Arc) && e.values.back() < 0)
                    throw Decline("a radius was expected");
                ++kinds;
                return;
            }
        }
        if (key == "polyline") {
            e.kind = Element::Polyline;
            points(json, e.values);
            // Counts coordinates, not points: two points are four values.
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
            // Members other than the points are passed over here, up to 6 levels deep.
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

}  // namespace

// Starts at a segment, so the caller takes the opening bracket and deals with an empty list.
// ListEnd leaves the cursor on whatever follows the last segment, for the caller to check. More
// leaves it behind the comma, where the next read() can start. limit is tested only between
// segments, so the last one read may run past it.
SegmentReader::End SegmentReader::read(const char* limit) {
    start_ = json_.here();
    for (;;) {
        segment();
        if (json_.peek() != ',')
            return ListEnd;
        json_.take(',');
        if (json_.here() >= limit)
            return More;
    }
}

void SegmentReader::segment() {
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
            // Set for null too: such a source is known to be empty, and the elements need not
            // wait.
            has_source = true;
        } else if (key == "elements") {
            // Kept so that the list can be visited a second time if the source comes after it.
            elements = json_.here();
            // Read at once when its source is known, else once it is.
            read = has_source;
            if (read)
                this->elements(source);
            else
                json_.skip(8);
        } else {
            throw Decline("a key the tool does not read");
        }
    });
    if (!type || !elements)
        throw Decline("a segment has a type and elements");
    // Noted before going back to the elements; the cursor returns here afterwards, so that read()
    // finds the comma behind the segment.
    const char* end = json_.at();
    if (!read) {
        json_.seek(elements);
        this->elements(source);
        json_.seek(end);
    }
    close(begin, end);
}

void SegmentReader::elements(const std::string& source) {
    SegmentsRead::Segment segment;
    segment.source = source;
    // Starts at the count so far, so a segment without elements spans an empty range.
    segment.elements_end = out_.elements.size();
    out_.segments.push_back(std::move(segment));
    box_ = Box();
    number_ = 0;
    json_.list([&] {
        const char* begin = json_.here();
        element(json_, element_);
        add(begin);
    });
}

// A dimension is kept as the range of its text, with its segment, the number of elements before it
// and its own number. number_ counts dimensions and elements alike, from 1.
void SegmentReader::add(const char* begin) {
    ++number_;
    add_element(box_, element_);
    if (element_.kind == Element::Dimension)
        out_.dimensions.push_back(
            {out_.segments.size() - 1, out_.elements.size(), number_, begin, json_.here()});
    else
        out_.elements.push_back(element_);
    out_.segments.back().elements_end = out_.elements.size();
    // piece_ has to take what it needs before it returns, as the lists are emptied right after.
    // The segment goes on in a new entry with the same source and opened false. box_ and number_
    // are left alone, so they still cover the whole segment. A limit of 0 turns either test off.
    if (piece_elements_ && out_.elements.size() >= piece_elements_) {
        piece_(out_);
        SegmentsRead::Segment going_on;
        // Copied before the segments are cleared, which would destroy it.
        going_on.source = out_.segments.back().source;
        going_on.opened = false;
        out_.segments.clear();
        out_.elements.clear();
        out_.dimensions.clear();
        out_.segments.push_back(std::move(going_on));
    } else if (max_bytes_ && static_cast<size_t>(json_.at() - start_) > max_bytes_) {
        throw TooLong();
    }
}

void SegmentReader::close(const char* begin, const char* end) {
    // An empty box has no sides to test. Finite values can still give an infinite side: a circle
    // at 1e308 with radius 1e308 reaches 2e308.
    if (!box_.empty)
        for (double v : {box_.x0, box_.y0, box_.x1, box_.y1})
            if (!std::isfinite(v))
                throw Decline("a box beyond double");
    // Of a segment handed out in pieces, only this last entry is closed, and it carries the box of
    // all the pieces.
    SegmentsRead::Segment& segment = out_.segments.back();
    segment.closed = true;
    segment.begin = begin;
    segment.end = end;
    segment.box = box_;
}
