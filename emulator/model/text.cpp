/*
 * Converts between wide text and UTF-8, and interns texts under numbers. g_texts holds each text
 * once and g_references finds its number again; both only ever grow here, so a number keeps its
 * meaning.
 */
#include "model/text.h"

#include <windows.h>

#include <unordered_map>
#include <vector>

namespace model {
namespace {

// Every text a comment record has carried, interned, so that a record stays usable after the
// element it was read from is gone.
std::vector<std::wstring> g_texts;
std::unordered_map<std::wstring, int32_t> g_references;

} // namespace

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    return bytes;
}

bool FromUtf8(std::string_view bytes, std::wstring& text)
{
    text.clear();
    if (bytes.empty())
        return true;
    // The flag makes malformed bytes fail instead of being replaced; text is then left empty.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        text.data(), n);
    return true;
}

int32_t TextReference(const std::wstring& text)
{
    auto it = g_references.find(text);
    if (it != g_references.end())
        return it->second;
    g_texts.push_back(text);
    // Taken after the push, so the first text gets 1 and 0 stays free for "no text".
    int32_t reference = static_cast<int32_t>(g_texts.size());
    g_references.emplace(text, reference);
    return reference;
}

const std::wstring* ReferencedText(int32_t reference)
{
    if (reference < 1 || static_cast<size_t>(reference) > g_texts.size())
        return nullptr;
    // Points into the vector: adding a new text may move the elements, so use the pointer before
    // that.
    return &g_texts[static_cast<size_t>(reference) - 1];
}

} // namespace model
