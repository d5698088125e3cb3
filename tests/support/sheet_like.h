// The one generator of drawings like real ones, for the tests and the benchmarks: a drawing of
// its own, the same drawing as a composition leaves it on a sheet, and a whole composed sheet
// written straight to a file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace testdrawing {

using Json = nlohmann::json;

// A drawing like the examples: an A3 sheet (420 x 297 mm) whose border, zone marks and title
// block lie in the title frame at 1:1, and a figure in the figure frame at 1:1, or at 1:2 for
// every third index (2, 5, 8, ...): parts with filleted outlines, holes with dash-dot centre
// lines, dashed hidden edges, hatched sections, dimensions and notes, all at full-precision
// coordinates. About `shapes` shapes as the drawing window counts them (a dimension is six);
// the index varies the figure.
Json SheetLikeDrawing(int index, int shapes = 4500);
// The same drawing as a composition leaves it on a sheet: the content of both frames in frame 1 of
// `sheet` (a drawing at 1:1), in paper millimetres, the drawing's paper corner at (x, y).
void AddSheetLikeContent(Json& sheet, int index, double x, double y, int shapes = 4500);

// The cells of a composed sheet, in mm: drawing i in column i % columns and row i / columns,
// the rows going down from y 0.
constexpr double kComposedCellWidth = 450.0;
constexpr double kComposedCellHeight = 320.0;
// Writes a sheet of `count` such drawings composed in rows of `columns`, everything in frame 1
// at 1:1 as a composition leaves it, to path, a drawing at a time (a sheet of 999 drawings needs
// little memory); false when it cannot be written. elements, when given, receives the number of
// elements written.
bool WriteComposedSheet(const std::wstring& path, int count, int columns = 37, long long* elements = nullptr);

} // namespace testdrawing
