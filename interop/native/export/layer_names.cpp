/*
 * Gives each pair of source and frame a layer name, and turns UTF-8 text into ASCII.
 * LayerNames::name() looks the pair up first; a new one gets a name from the file's stem, a number
 * if other paths share that stem, and a word for the frame, which layer_name() then cleans.
 * Entries are added and not removed, so a pair keeps its name.
 */
#include "layer_names.h"

#include <cstdio>

namespace {

// The code points of a UTF-8 text (checked as it was read).
std::vector<unsigned> code_points(const std::string& text) {
    // The first byte tells how many bytes are read after it, so the text must already be valid
    // UTF-8.
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        unsigned code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += static_cast<size_t>(length);
    }
    return out;
}

// Python's str.isspace().
bool space(unsigned c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string escaped_points(const std::vector<unsigned>& codes, size_t begin, size_t end) {
    std::string out;
    char buffer[32];
    for (size_t i = begin; i < end; ++i) {
        unsigned code = codes[i];
        if (code >= 32 && code < 127) {
            out += static_cast<char>(code);
        } else if (code < 32 || code == 127) {
            out += ' ';
        } else if (code > 0xFFFF) {
            // Taking off 0x10000 leaves twenty bits, ten for each half: U+1F600 gives F600, split
            // into 3D and 200, written as \U+D83D\U+DE00.
            code -= 0x10000;
            std::snprintf(buffer, sizeof buffer, "\\U+%04X\\U+%04X", 0xD800 + (code >> 10),
                          0xDC00 + (code & 0x3FF));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U+%04X", code);
            out += buffer;
        }
    }
    return out;
}

// The folders are cut off before the dot is looked for, so a dot in a folder's name does not
// count. Only the last ending goes: a/b.c/plan.v2.dxf gives plan.v2.
std::string stem(const std::string& source) {
    size_t slash = source.find_last_of("\\/");
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Upper case for the comparison of stems; beyond ASCII, the layers are checked in Python.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The order matters. Bad characters are replaced before escaping, or the backslashes of \U+XXXX
// would be replaced too. White space is trimmed as code points, since a no-break space would no
// longer be seen as space once escaped. The bad characters are ASCII, so no byte of a longer UTF-8
// character matches.
std::string layer_name(std::string text) {
    for (char& c : text)
        for (char bad : std::string("<>/\\\":;?*|=`"))
            if (c == bad)
                c = '_';
    std::vector<unsigned> codes = code_points(text);
    size_t begin = 0, end = codes.size();
    while (begin < end && space(codes[begin]))
        ++begin;
    while (end > begin && space(codes[end - 1]))
        --end;
    std::string name = escaped_points(codes, begin, end);
    return name.empty() ? "0" : name;
}

}  // namespace

std::string escaped(const std::string& text) {
    std::vector<unsigned> codes = code_points(text);
    return escaped_points(codes, 0, codes.size());
}

// The reference points into layers_, and a later call that adds a layer may move it, so copy the
// name to keep it longer.
const std::string& LayerNames::name(const std::string& source, int frame) {
    auto key = std::make_pair(source, frame);
    auto found = by_key_.find(key);
    if (found != by_key_.end())
        return layers_[found->second].name;
    std::string base = frame == 1 ? "figure" : "title";
    if (!source.empty()) {
        std::string s = stem(source);
        // Paths whose stems differ at most in ASCII case share a list, and the place in it gives
        // the number: a/plan.dxf gives "plan figure", then b/Plan.dxf "Plan (2) figure". The other
        // frame of a path finds the same place again.
        std::vector<std::string>& paths = stems_[upper(s)];
        size_t number = 0;
        while (number < paths.size() && paths[number] != source)
            ++number;
        if (number == paths.size())
            paths.push_back(source);
        base = number == 0 ? s + " " + base : s + " (" + std::to_string(number + 1) + ") " + base;
    }
    // The size before push_back is the index the new layer will have.
    by_key_[key] = layers_.size();
    layers_.push_back({source, frame, layer_name(base)});
    return layers_.back().name;
}
