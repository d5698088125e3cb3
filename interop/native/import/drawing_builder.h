// The host's drawing of a DXF document as interop/dxf_import.py makes it, number for number,
// and its entity counts, written as that import writes them (json.dumps, compact).
#pragma once

#include "dxf_document.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

struct ImportOptions {
    bool scale_given = false;
    double scale = 1.0;        // paper mm per figure mm
    long units = -1;           // $INSUNITS code of a file that states none; -1: none given
    long force_units = -1;     // $INSUNITS code of every file; -1: none given
    bool as_title = false;
    std::set<std::string> title_layers;  // upper case
};

using Counts = std::vector<std::pair<std::string, long>>;

struct Imported {
    std::string drawing;  // the drawing file's text
    // JSON of the header (scale, frameScale, paper) and of each frame its origin, the box of its
    // elements (drawing_geometry.segments_box, null for none), its numbers of segments and
    // elements (drawing_outline.py).
    std::string outline;
    Counts written, skipped;
};

// Declines a document whose drawing would reach a limit of one drawing, or hold a number that
// is not finite, or a curve of a polyline's bulge.
Imported build_drawing(const Document& doc, const ImportOptions& options);
