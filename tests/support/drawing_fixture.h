// Drawings for in-process tests: build a drawing as JSON, write it into the test's own folder,
// open it in the emulated host, and read the host's drawing back as JSON (its dump).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/sheet_like.h"

namespace testdrawing {

using Json = nlohmann::json;

// A fresh empty folder for the running test, below the temporary folder, named after the test.
// Removed with everything in it (read-only files too) when the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::wstring& Path() const { return path_; }
    // Path() + "\" + name.
    std::wstring File(const std::wstring& name) const;

private:
    std::wstring path_;
};

// --- building drawings ------------------------------------------------------------------------

// A drawing file of the current version with both frames at origin (0, 0) and no segments.
Json EmptyDrawing(double scale = 1.0, double frameScale = 1.0);
// The object of frame 1 or 2 of a drawing.
Json& FrameOf(Json& drawing, int frame);
void SetOrigin(Json& drawing, int frame, double x, double y);
// Appends a segment of the type (0 figure, 1 dimension, 2 comment) to the frame.
Json& AddSegment(Json& drawing, int frame, int type, Json elements,
                 Json attributes = Json::array());

Json Line(double x1, double y1, double x2, double y2);
Json Circle(double cx, double cy, double r);
// Counter-clockwise from (x1, y1) to (x2, y2) about (cx, cy).
Json Arc(double cx, double cy, double x1, double y1, double x2, double y2, double r);
Json PointElement(double x, double y);
Json Rectangle(double x1, double y1, double x2, double y2);
// A dimension measuring from a to b, its line through `at`. Mode 1 follows the geometry, mode 2
// keeps `measure`.
Json Dimension(int kind, Json a, Json b, Json at, int mode = 1, double measure = 0.0);
// A comment line of kind 33 at (x, y), character height `height`, line step `step`.
Json Comment(const std::string& text, double x, double y, double height = 2.5, double step = 5.0);

// About 3000 primitives in segments of 100 over both frames, with 20 comments and 20 dimensions
// in the figure frame and 5 comments in the title frame: the drawing of the batch benchmarks.
void AddBenchmarkContent(Json& drawing);


// --- files and the host -----------------------------------------------------------------------

// Writes the JSON to the file (a test failure when that is impossible).
void WriteDrawing(const std::wstring& path, const Json& drawing);
// Opens the file in the host with VekHostOpenDrawing; a test failure when it returns -1.
void OpenDrawing(const std::wstring& path);
// Writes the drawing to path and opens it.
void OpenDrawing(const std::wstring& path, const Json& drawing);
// The open drawing as the host dumps it: the file format plus "path", "modified",
// "currentFrame" and, per segment, "id", "transient" and "source".
Json DumpDrawing();

// Segments of a dump, each with its frame number added as "frame"; frame 0 means both frames.
std::vector<Json> DumpSegments(const Json& dump, int frame = 0);
// The segments inserted from that file (compared without regard to case or slash direction);
// an empty source gives the segments that came from no file.
std::vector<Json> SegmentsFromSource(const Json& dump, const std::wstring& source, int frame = 0);
std::vector<Json> SegmentsOfType(const Json& dump, int type, int frame = 0);

// --- extents on paper -------------------------------------------------------------------------

// A box on paper, in mm. With no point in it its bounds are the largest doubles (min above max),
// so that two empty boxes compare as equal and an empty one differs from any other.
struct PaperExtent {
    double xmin;
    double ymin;
    double xmax;
    double ymax;
    bool IsEmpty() const { return xmin > xmax; }
};

// The paper extents of the lines and rectangles of one frame of a drawing file or dump: of all
// its segments, of those inserted from a file whose path ends with `pathEnd`, or of the drawing's
// own segments (those that came from no file).
PaperExtent PaperExtentOf(const Json& drawing, int frame);
PaperExtent PaperExtentFrom(const Json& drawing, int frame, const std::string& pathEnd);
PaperExtent OwnPaperExtent(const Json& drawing, int frame);
// Each bound of a within the tolerance of b's.
void ExpectNearBox(const PaperExtent& a, const PaperExtent& b, const std::string& what, double tolerance = 1e-6);

} // namespace testdrawing
