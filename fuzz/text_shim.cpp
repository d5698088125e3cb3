// The drawing reader's texts without Windows: UTF-8 to and from wide text, where a wide
// character is a whole code point (wchar_t of 32 bits). Strict like the host's conversion:
// overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
#include "model/text.h"

static_assert(sizeof(wchar_t) == 4, "the shim is for systems with 32-bit wide characters");

namespace model {

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wide : text) {
        auto code = static_cast<unsigned>(wide);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool FromUtf8(const std::string& bytes, std::wstring& text)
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
