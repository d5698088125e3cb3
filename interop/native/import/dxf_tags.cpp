/*
 * Splits a file's bytes into lines, pairs them into tags and checks values by the range their
 * group code falls in, throwing Declined at the first thing out of form. The values stay views
 * into the caller's string, which must outlive the tags unchanged; floating-point values are
 * converted as well. A second pass over the finished tags makes sure that each x has its y, which
 * lets the entity readers take the next tag unchecked.
 */
#include "dxf_tags.h"

#include "decline.h"

#include <charconv>
#include <cmath>

namespace {

bool in(int code, int first, int last) { return code >= first && code <= last; }

bool is_float_code(int code) {
    return in(code, 10, 59) || in(code, 110, 149) || in(code, 210, 239) || in(code, 460, 469) ||
           in(code, 1010, 1059);
}

bool is_int_code(int code) {
    return in(code, 60, 99) || in(code, 160, 179) || in(code, 270, 299) || in(code, 370, 389) ||
           in(code, 400, 409) || in(code, 420, 429) || in(code, 440, 459) ||
           in(code, 1060, 1071);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Spaces are all it needs to strip: read_tags has already declined tabs and other control
// characters.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A number in the plain form [-+]digits[.digits][e[-+]digits], which Python's float() and
// from_chars read alike; anything else (inf, nan, 1_0) is declined.
double plain_float(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    size_t i = 0, n = s.size();
    if (i < n && s[i] == '-') ++i;
    // Counts the digits on both sides of the point, so "5." and ".5" pass and "." does not.
    size_t digits = 0;
    while (i < n && digit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && digit(s[i])) ++i, ++digits;
    }
    if (!digits) throw Declined("not a number");
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
        size_t exponent = 0;
        while (i < n && digit(s[i])) ++i, ++exponent;
        if (!exponent) throw Declined("not a number");
    }
    if (i != n) throw Declined("not a number");
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + n, value);
    // "1e999" has the plain form but no finite double, so it is declined here.
    if (error != std::errc() || end != s.data() + n || !std::isfinite(value))
        throw Declined("a number out of range");
    return value;
}

void check_int(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    // Any eighteen digits fit a 64-bit integer; nineteen may not.
    if (s.empty() || s.size() > 18) throw Declined("not an integer");
    for (char c : s)
        if (!digit(c)) throw Declined("not an integer");
}

// Binary data as hexadecimal digits, which ezdxf reads with binascii.unhexlify.
void check_hex(std::string_view s) {
    if (s.size() % 2) throw Declined("binary data not hexadecimal");
    for (char c : s)
        if (!digit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            throw Declined("binary data not hexadecimal");
}

int group_code(std::string_view line) {
    std::string_view s = trimmed(line);
    // At most four digits and no sign keep the code within 0 to 9999, so the sum below cannot
    // overflow: "210" goes 2, 21, 210.
    if (s.empty() || s.size() > 4) throw Declined("not a group code");
    int code = 0;
    for (char c : s) {
        if (!digit(c)) throw Declined("not a group code");
        code = code * 10 + (c - '0');
    }
    return code;
}

}  // namespace

bool is_point_code(int code) {
    return in(code, 10, 18) || in(code, 110, 112) || in(code, 210, 213) ||
           in(code, 1010, 1013);
}

std::vector<Tag> read_tags(const std::string& data) {
    std::vector<std::string_view> lines;
    lines.reserve(data.size() / 8);
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n') {
            size_t end = i;
            // Without end > start, a file that opens with an empty line would be read before its
            // first byte.
            if (end > start && data[end - 1] == '\r') --end;
            lines.emplace_back(data.data() + start, end - start);
            start = i + 1;
        } else if (c == '\r') {
            if (i + 1 >= data.size() || data[i + 1] != '\n') throw Declined("a lone CR");
        } else if (c < 0x20 || c > 0x7e) {
            throw Declined("bytes other than printable ASCII");
        }
    }
    if (start < data.size()) lines.emplace_back(data.data() + start, data.size() - start);

    std::vector<Tag> tags;
    tags.reserve(lines.size() / 2);
    size_t i = 0;
    for (; i + 1 < lines.size(); i += 2) {
        Tag tag{group_code(lines[i]), lines[i + 1], 0.0};
        // Left out before its value is checked and before the point pass, so a comment between an
        // x and its y does not part them.
        if (tag.code == 999) continue;  // a comment, which ezdxf passes over
        if (is_float_code(tag.code))
            tag.number = plain_float(tag.value);
        else if (is_int_code(tag.code))
            check_int(tag.value);
        else if (in(tag.code, 310, 319) || tag.code == 1004)
            check_hex(tag.value);
        tags.push_back(tag);
        if (tag.code == 0 && tag.value == "EOF") break;
    }
    if (tags.empty() || tags.back().code != 0 || tags.back().value != "EOF")
        throw Declined("no end-of-file marker");
    // i still stands at the marker's code line, so the step of two passes the pair; only empty
    // lines may follow.
    for (i += 2; i < lines.size(); ++i)
        if (!lines[i].empty()) throw Declined("data after the end-of-file marker");
    for (size_t t = 0; t < tags.size(); ++t) {
        int code = tags[t].code;
        if (!is_point_code(code)) continue;
        if (t + 1 >= tags.size() || tags[t + 1].code != code + 10)
            throw Declined("a coordinate without its y");
        // Steps over the y, and over a z if there is one, so that the loop goes on at the next
        // value: 10, 20, 30 is one point, 10, 20, 11, 21 are two.
        ++t;
        if (t + 1 < tags.size() && tags[t + 1].code == code + 20) ++t;
    }
    return tags;
}
