// Texts of the host: UTF-8 for files, wide for the interface, and the references that carry a
// comment's text inside a comment record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

std::string ToUtf8(const std::wstring& text);
// False when the bytes are not valid UTF-8.
bool FromUtf8(std::string_view bytes, std::wstring& text);

// A reference to the text, valid while the process lives; 0 is never given out.
int32_t TextReference(const std::wstring& text);
// The text of a reference, or nullptr for 0 or an unknown reference.
const std::wstring* ReferencedText(int32_t reference);

} // namespace model
