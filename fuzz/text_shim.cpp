// The drawing reader's texts without Windows: UTF-8 to and from wide text, where a wide
// character is a whole code point (wchar_t of 32 bits). Strict like the host's conversion:
// overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
#include "model/text.h"

#include "model/json_cursor.h"

static_assert(sizeof(wchar_t) == 4, "the shim is for systems with 32-bit wide characters");

namespace model {

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wide : text) AppendUtf8(out, static_cast<unsigned>(wide));
    return out;
}

bool FromUtf8(std::string_view bytes, std::wstring& text)
{
    text.clear();
    for (size_t i = 0; i < bytes.size();) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        int more = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        if (more < 0 || bytes.size() - i <= static_cast<size_t>(more))
            return false;
        unsigned code = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            return false;
        text += static_cast<wchar_t>(code);
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

} // namespace model
