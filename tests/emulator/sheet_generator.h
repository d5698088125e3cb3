// Drawings like real ones for the benchmarks, written straight as drawing-file text: A3 sheets
// with a border and a title block, figures of lines, arcs, circles, dashed and dash-dotted
// lines, polylines, dimensions and notes, every coordinate a full-precision number.
#pragma once

#include <string>

namespace sheetgen {

// About this many elements in one drawing.
constexpr int kElementsPerDrawing = 4560;

// Drawing n: every third one is at 1:2, the others at 1:1. Both frames at origin (0, 0).
double DrawingScale(int n);

// The text of drawing n as a file of its own: the figure in frame 1, the border and title block
// in frame 2 (paper millimetres), the frames' origins as given.
std::string DrawingFile(int n, double figureX = 0, double figureY = 0, double titleX = 0, double titleY = 0);

// A composed sheet of `count` such drawings, set out in rows on one 1:1 sheet as a batch
// composition leaves them (everything in frame 1). Written to path; false when it cannot be
// written. elements receives the number of elements written.
bool WriteComposedSheet(const std::wstring& path, int count, long long& elements);

} // namespace sheetgen
