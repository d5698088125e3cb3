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
    // An element of the segment, checked.
    virtual void element(const Element& e) = 0;
};

// Reads the whole text; the visitor is called in file order once the scales are known.
DumpHead read_dump(JsonCursor& json, DumpVisitor& visitor);
