// Where the drawings of a batch landed, read from a dump of the host's drawing.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

struct Extent {
    double xmin, ymin, xmax, ymax;
};

// Extents of the line elements of the permanent segments inserted from each file, by the file
// name of their source (e.g. "a.pls"), in the given frame (0: both frames).
std::map<std::string, Extent> PlacedByFile(const nlohmann::json& dump, int frame = 1);

// One line element of a transient segment: its end points and line style.
struct PreviewLine {
    double x1, y1, x2, y2;
    int style;
};
// The lines of the transient segments, in segment order.
std::vector<PreviewLine> PreviewLines(const nlohmann::json& dump);

// The number of permanent segments that came from a file.
int InsertedSegmentCount(const nlohmann::json& dump);
