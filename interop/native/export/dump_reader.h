// A drawing file or dump of the host (docs/drawing-format.md) read in one pass, checked as
// interop/drawing_reader.py checks it. What that reader would refuse is declined, and so is
// what the host never writes (keys it does not know, preview segments, dimensions, a frame's
// segments before its number and origin): the export in Python then reads it. A frame's
// segments are read ahead by threads (dump_parts.h); what they read is handed on in file
// order.
#pragma once

#include <cstddef>

#include "json_cursor.h"
#include "segments_read.h"

struct DumpHead {
    double scale = 0.0;
    double frame_scale = 0.0;
};

class DumpVisitor {
public:
    virtual ~DumpVisitor() = default;
    // A run of a frame's segments, checked, in file order once the scales are known: the
    // frame, its origin, the drawing's scales. The visitor may take what read holds.
    virtual void segments(int frame, const double origin[2], const DumpHead& head,
                          SegmentsRead& read) = 0;
};

// Reads the whole text, a frame's segments on up to threads threads; the visitor is handed
// runs of at most about piece elements where they are read on the calling thread.
DumpHead read_dump(JsonCursor& json, DumpVisitor& visitor, size_t threads, size_t piece);
