#include "model/json_cursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace model {
namespace {

// Deeper nesting than any drawing needs is refused rather than followed down the stack.
constexpr int kMaxDepth = 64;

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}


} // namespace

void AppendUtf8(std::string& out, unsigned code)
{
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

JsonCursor::Kind JsonCursor::Peek()
{
    SkipSpace();
    if (at_ >= text_.size())
        throw JsonError("the text ends too soon");
    switch (text_[at_]) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default:
        if (text_[at_] == '-' || Digit(text_[at_]))
            return Kind::Number;
        throw JsonError("not a JSON value");
    }
}

double JsonCursor::Number()
{
    if (Peek() != Kind::Number)
        throw JsonError("a number was expected");
    // The JSON grammar, stricter than the conversion below. On the way, the decimal magnitude:
    // the number is about 10 to the power of (magnitude - 1), counted from its first digit that
    // is not a zero, so that a number beyond double can be told too small or too large.
    size_t start = at_;
    size_t i = at_;
    bool negative = text_[i] == '-';
    bool nonZero = false;
    long long magnitude = 0;
    auto digits = [&](bool fraction) {
        size_t first = i;
        for (; i < text_.size() && Digit(text_[i]); ++i) {
            if (!nonZero && text_[i] != '0') {
                nonZero = true;
                magnitude = fraction ? -static_cast<long long>(i - first) : 1;
            } else if (nonZero && !fraction) {
                ++magnitude;
            }
        }
        if (i == first)
            throw JsonError("digits were expected");
    };
    if (negative)
        ++i;
    if (i < text_.size() && text_[i] == '0')
        ++i;
    else
        digits(false);
    if (i < text_.size() && text_[i] == '.') {
        ++i;
        digits(true);
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
        ++i;
        bool down = i < text_.size() && text_[i] == '-';
        if (i < text_.size() && (text_[i] == '+' || text_[i] == '-'))
            ++i;
        size_t first = i;
        long long exponent = 0;
        for (; i < text_.size() && Digit(text_[i]); ++i)
            exponent = std::min(exponent * 10 + (text_[i] - '0'), 1000000000LL);
        if (i == first)
            throw JsonError("digits were expected");
        magnitude += down ? -exponent : exponent;
    }
    double value = 0.0;
    auto [end, error] = std::from_chars(text_.data() + start, text_.data() + i, value);
    if (error == std::errc::result_out_of_range && nonZero && magnitude < 0)
        value = negative ? -0.0 : 0.0;
    else if (error != std::errc() || end != text_.data() + i || !std::isfinite(value))
        throw JsonError("the number is beyond double");
    at_ = i;
    return value;
}

std::string JsonCursor::String()
{
    SkipSpace();
    Expect('"');
    std::string out;
    for (;;) {
        char c = Take();
        if (c == '"')
            return out;
        if (static_cast<unsigned char>(c) < 0x20)
            throw JsonError("a control character in a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        switch (Take()) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned code = Hex4();
            if (code >= 0xD800 && code < 0xDC00) {
                Expect('\\');
                Expect('u');
                unsigned low = Hex4();
                if (low < 0xDC00 || low >= 0xE000)
                    throw JsonError("a broken surrogate pair");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
                throw JsonError("a broken surrogate pair");
            }
            AppendUtf8(out, code);
            break;
        }
        default:
            throw JsonError("an unknown escape");
        }
    }
}

bool JsonCursor::Boolean()
{
    if (Peek() != Kind::Boolean)
        throw JsonError("true or false was expected");
    bool value = text_[at_] == 't';
    Word(value ? "true" : "false");
    return value;
}

void JsonCursor::Null()
{
    if (Peek() != Kind::Null)
        throw JsonError("null was expected");
    Word("null");
}

void JsonCursor::Skip()
{
    switch (Peek()) {
    case Kind::Object: Object([this](const std::string&) { Skip(); }); break;
    case Kind::Array: Array([this] { Skip(); }); break;
    case Kind::String: String(); break;
    case Kind::Number: Number(); break;
    case Kind::Boolean: Boolean(); break;
    case Kind::Null: Null(); break;
    }
}

void JsonCursor::Finish()
{
    SkipSpace();
    if (at_ != text_.size())
        throw JsonError("text after the value");
}

void JsonCursor::SkipSpace()
{
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
        ++at_;
}

char JsonCursor::Take()
{
    if (at_ >= text_.size())
        throw JsonError("the text ends too soon");
    return text_[at_++];
}

void JsonCursor::Expect(char c)
{
    if (Take() != c)
        throw JsonError(std::string("'") + c + "' was expected");
}

void JsonCursor::Open(char c)
{
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c)
        throw JsonError(c == '{' ? "an object was expected" : "a list was expected");
    ++at_;
    if (++depth_ > kMaxDepth)
        throw JsonError("nested too deeply");
}

bool JsonCursor::Close(char c)
{
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
        ++at_;
        --depth_;
        return true;
    }
    return false;
}

bool JsonCursor::Next(char close)
{
    SkipSpace();
    char c = Take();
    if (c == ',')
        return true;
    if (c == close)
        return false;
    throw JsonError("',' was expected");
}

void JsonCursor::Word(std::string_view word)
{
    if (text_.substr(at_, word.size()) != word)
        throw JsonError("not a JSON value");
    at_ += word.size();
}

void JsonCursor::CheckKeys(size_t first)
{
    auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, keys_.end());
    bool twice = std::adjacent_find(begin, keys_.end()) != keys_.end();
    keys_.erase(begin, keys_.end());
    if (twice)
        throw JsonError("a key is given twice");
}

unsigned JsonCursor::Hex4()
{
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        char c = Take();
        code <<= 4;
        if (Digit(c))
            code |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            code |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            code |= static_cast<unsigned>(c - 'A' + 10);
        else
            throw JsonError("four hex digits were expected");
    }
    return code;
}

} // namespace model
