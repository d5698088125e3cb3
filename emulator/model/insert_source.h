// The segments that an insertion takes from a drawing file.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"

namespace model {

// Appends the segments of the given frame of the drawing file at path to out, in the file's
// order; false (out unchanged) when the file cannot be loaded. The plug-in inserts a drawing
// frame by frame from one file: the file is read and parsed once for all its frames while it
// stays unchanged on disk.
bool TakeFileSegments(const std::wstring& path, int frame, std::vector<Segment>& out);

} // namespace model
