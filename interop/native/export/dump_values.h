// The checked values of a drawing file or dump: whole numbers and lists of numbers, read as
// interop/drawing_reader.py reads them.
#pragma once

#include <vector>

#include "json_cursor.h"

// Python's integer(): a whole number of 32 bits.
double integer(double v);
// A list of count numbers, appended to out.
void numbers(JsonCursor& json, std::vector<double>& out, size_t count);
void point(JsonCursor& json, double* xy);
// A list of points, their numbers appended to out in pairs.
void points(JsonCursor& json, std::vector<double>& out);
