// The drawing file format: versioned JSON, one file per drawing (*.pls, *.ulcad).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/model.h"

namespace model {

constexpr int kCurrentFormatVersion = 3;
bool IsKnownFormatVersion(int version);

// The drawing as file text in the given format version. With dump set, the text also carries
// what the host knows beyond the file (path, modified flag, segment numbers, transient
// segments, sources). False when the drawing holds a number JSON cannot carry.
bool WriteDrawingJson(const Drawing& drawing, int version, bool dump, std::string& text);
// The same text handed to put in parts of a few megabytes as it is made, so that the text of a
// big drawing is never whole in memory. False when put refuses a part or the drawing holds a
// number JSON cannot carry; the parts handed until then are then no whole text.
bool WriteDrawingJson(const Drawing& drawing, int version, bool dump,
                      const std::function<bool(std::string_view)>& put);

// Reads file text into a new drawing (numbered from the model's counters; frame 1 current, not
// modified, no path). False for anything that is not a complete drawing of a known version;
// out is then unchanged and why (when given) says what is wrong with the text: "the file is
// empty", "UTF-16 text ...", "a DXF file ...", "the text ends too soon", "not a drawing file".
bool ParseDrawingJson(std::string_view text, Drawing& out, std::string* why = nullptr);

} // namespace model
