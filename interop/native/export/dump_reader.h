// A drawing file or dump of the host (docs/drawing-format.md) read in one pass, checked as
// interop/drawing_reader.py checks it. What that reader would refuse is declined, and so is
// what the host never writes (keys it does not know, preview segments, dimensions, a frame's
// segments before its number and origin): the export in Python then reads it.
#pragma once

#include <string>

#include "element.h"
#include "json_cursor.h"

struct DumpHead {
    double scale = 0.0;
    double frame_scale = 0.0;
};

class DumpVisitor {
public:
    virtual ~DumpVisitor() = default;
    // A segment begins: its frame, the frame's origin, the drawing's scales, its source ("" for
    // none).
    virtual void segment(int frame, const double origin[2], const DumpHead& head,
                         const std::string& source) = 0;
    // Where an element is: its segment's number in the frame, its number in the segment, its
    // text in the file.
    struct Where {
        int segment, element;
        const char* begin;
        const char* end;
    };
    // An element of the segment, checked (but a dimension).
    virtual void element(const Element& e, const Where& where) = 0;
    // The segment ends; its text in the file.
    virtual void segment_end(const char* begin, const char* end) = 0;
};

// Reads the whole text; the visitor is called in file order once the scales are known.
DumpHead read_dump(JsonCursor& json, DumpVisitor& visitor);
