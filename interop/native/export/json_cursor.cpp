#include "json_cursor.h"

#include <charconv>
#include <cmath>

// A zero byte in the text gives the same answer as the end; at_end() compares the pointers and can
// tell them apart.
char JsonCursor::peek() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
        ++p_;
    return p_ < end_ ? *p_ : 0;
}

void JsonCursor::take(char c) {
    if (peek() != c)
        throw Decline(std::string("'") + c + "' was expected");
    ++p_;
}

// What follows the word is not looked at: after "truex" the x is left for the next read to refuse.
bool JsonCursor::boolean() {
    peek();
    if (end_ - p_ >= 4 && std::string(p_, 4) == "true") {
        p_ += 4;
        return true;
    }
    if (end_ - p_ >= 5 && std::string(p_, 5) == "false") {
        p_ += 5;
        return false;
    }
    throw Decline("true or false was expected");
}

// When the value is not null, nothing but white space is taken, so the caller can go on to try
// another kind.
bool JsonCursor::null() {
    peek();
    if (end_ - p_ >= 4 && std::string(p_, 4) == "null") {
        p_ += 4;
        return true;
    }
    return false;
}

static bool digit(char c) { return c >= '0' && c <= '9'; }

// Walks the number's grammar with q and moves p_ only once the whole number is accepted.
double JsonCursor::number(bool* integral) {
    peek();
    const char* start = p_;
    const char* q = p_;
    if (q < end_ && *q == '-')
        ++q;
    if (q >= end_ || !digit(*q))
        throw Decline("a number was expected");
    // A leading 0 stands alone: in 012 the number ends after the 0, and the 1 is left for the next
    // read.
    if (*q == '0') {
        ++q;
    } else {
        while (q < end_ && digit(*q))
            ++q;
    }
    const char* integer_end = q;
    bool whole = true;
    if (q < end_ && *q == '.') {
        whole = false;
        ++q;
        if (q >= end_ || !digit(*q))
            throw Decline("a number was expected");
        while (q < end_ && digit(*q))
            ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
        whole = false;
        ++q;
        if (q < end_ && (*q == '+' || *q == '-'))
            ++q;
        if (q >= end_ || !digit(*q))
            throw Decline("a number was expected");
        while (q < end_ && digit(*q))
            ++q;
    }
    // An integer of 15 digits or fewer is exact in a double, as Python's int is.
    if (whole && integer_end - start - (*start == '-') > 15)
        throw Decline("a long integer");
    // from_chars takes no notice of the locale. It has to stop exactly at q, so that the value
    // converted is the text walked above.
    double value = 0.0;
    auto result = std::from_chars(start, q, value);
    if (result.ec != std::errc() || result.ptr != q || !std::isfinite(value))
        throw Decline("the number is beyond double");
    p_ = q;
    // -0.0 equals 0.0, so the assignment drops the sign. A zero written with a fraction or an
    // exponent, such as -0.0, keeps it.
    if (whole && value == 0.0)
        value = 0.0;  // Python's int -0 is 0.
    if (integral)
        *integral = whole;
    return value;
}

// depth is the number of levels still allowed: at 0 a number or an empty list passes, but a list
// with an item calls skip(-1) and throws. This bounds the recursion. null() is tried before
// number() because it takes nothing when it fails.
void JsonCursor::skip(int depth) {
    if (depth < 0)
        throw Decline("nested too deeply");
    char c = peek();
    if (c == '{')
        object([&](const std::string&) { skip(depth - 1); });
    else if (c == '[')
        list([&] { skip(depth - 1); });
    else if (c == '"')
        string();
    else if (c == 't' || c == 'f')
        boolean();
    else if (!null())
        number();
}

// Starts behind the u of an escape. Each digit shifts the rest up by four bits: 00e9 gives 0, 0,
// 14, 233.
unsigned JsonCursor::hex4() {
    if (end_ - p_ < 4)
        throw Decline("the text ends too soon");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        char c = *p_++;
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<unsigned>(c - 'A' + 10);
        else
            throw Decline("not JSON");
    }
    return v;
}

// U+20AC takes the three-byte form: E2, 82, AC. Surrogates are not refused here, so the caller has
// to join or decline them first.
void JsonCursor::append_utf8(std::string& out, unsigned code) {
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

std::string JsonCursor::string() {
    take('"');
    std::string out;
    for (;;) {
        if (p_ >= end_)
            throw Decline("the text ends too soon");
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return out;
        }
        if (c < 0x20)
            throw Decline("a control character in a string");
        if (c == '\\') {
            if (++p_ >= end_)
                throw Decline("the text ends too soon");
            char e = *p_++;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = hex4();
                // A low half in first place has no high half to join.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    throw Decline("a lone surrogate");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u')
                        throw Decline("a lone surrogate");
                    p_ += 2;
                    unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        throw Decline("a lone surrogate");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200,
                    // which is U+1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, code);
                break;
            }
            default:
                throw Decline("not JSON");
            }
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++p_;
            continue;
        }
        // UTF-8 as Python decodes it strictly: no overlong forms, no surrogates, nothing
        // beyond U+10FFFF.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // Length 0 is a continuation byte, 80 to BF, where a character should begin.
        if (length == 0 || end_ - p_ < length)
            throw Decline("text that is not UTF-8");
        // Keeps the first byte's share of the code: for three bytes the mask is 0x3F >> 2, or
        // 0x0F.
        unsigned code = c & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) {
            unsigned char d = static_cast<unsigned char>(p_[i]);
            if ((d & 0xC0) != 0x80)
                throw Decline("text that is not UTF-8");
            code = (code << 6) | (d & 0x3F);
        }
        // The smallest code that needs each length; anything lower is an overlong form. C0 AF
        // gives 0x2F, which is under 0x80 and so refused.
        static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw Decline("text that is not UTF-8");
        // The bytes have been checked, so they are copied as they stand rather than encoded again.
        out.append(p_, static_cast<size_t>(length));
        p_ += length;
    }
}
