/*
 * Reads JSON text forwards in one pass, checking the grammar as it goes. A caller may ask Peek
 * what comes next and then calls the reader for that kind, which leaves at_ just after its value;
 * Object and Array call back for each member or item, and Skip recurses through both. Errors leave
 * as JsonError from wherever they are found, with position and depth not restored, so a cursor
 * that has thrown is not fit to read on.
 */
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

// Whether a number of the JSON grammar that double cannot hold is too small for it rather than
// too large: its decimal magnitude, counted from its first digit that is not a zero, is below
// zero (the number is about 10 to the power of (magnitude - 1)).
bool TooSmall(std::string_view number)
{
    // Relies on Number having checked the grammar: the text is not empty, and after the digits
    // only an e can follow. For 0.00012e-400 the magnitude is -3, then -403, so it is too small;
    // for 123.4e400 it is 3, then 403, so it is too large.
    size_t i = number[0] == '-' ? 1 : 0;
    bool nonZero = false;
    long long magnitude = 0;
    auto digits = [&](bool fraction) {
        const size_t first = i;
        for (; i < number.size() && Digit(number[i]); ++i) {
            // The first digit that is not a zero settles the start: 1 in the integer part, minus
            // the zeros before it in the fraction. Later digits count only in the integer part.
            if (!nonZero && number[i] != '0') {
                nonZero = true;
                magnitude = fraction ? -static_cast<long long>(i - first) : 1;
            } else if (nonZero && !fraction) {
                ++magnitude;
            }
        }
    };
    digits(false);
    if (i < number.size() && number[i] == '.') {
        ++i;
        digits(true);
    }
    if (i < number.size()) {
        ++i; // the e
        const bool down = number[i] == '-';
        if (number[i] == '+' || number[i] == '-')
            ++i;
        long long exponent = 0;
        // The cap at every step keeps an exponent of any length from overflowing.
        for (; i < number.size(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000000LL);
        magnitude += down ? -exponent : exponent;
    }
    return nonZero && magnitude < 0;
}


} // namespace

// Does not check code itself: Escaped joins surrogate pairs and refuses lone halves before it
// calls this. As an example of three bytes, 0x20AC becomes E2 82 AC.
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
    // Boolean and Null count on this having moved at_ to the first letter, where Word starts
    // comparing. Only that letter is judged here, so a misspelt word is found by Word and not by
    // Peek.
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
    SkipSpace();
    // The JSON grammar, stricter than the conversion below.
    const char* const begin = text_.data() + at_;
    const char* const end = text_.data() + text_.size();
    const char* p = begin;
    if (p < end && *p == '-')
        ++p;
    if (p == end || !Digit(*p)) {
        // Peek is called for its errors: it tells text that has ended, or that starts no value,
        // from a value of another kind. A lone minus sign goes on to the message below.
        if (p == begin && Peek() != Kind::Number)
            throw JsonError("a number was expected");
        throw JsonError("digits were expected");
    }
    // A leading zero ends the integer part. In 012 the value read is 0, and the 1 is refused by
    // whatever reads next, such as Next or Finish.
    if (*p == '0')
        ++p;
    else
        while (p < end && Digit(*p))
            ++p;
    if (p < end && *p == '.') {
        const char* first = ++p;
        while (p < end && Digit(*p))
            ++p;
        if (p == first)
            throw JsonError("digits were expected");
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char* first = p;
        while (p < end && Digit(*p))
            ++p;
        if (p == first)
            throw JsonError("digits were expected");
    }
    double value = 0.0;
    auto [stop, error] = std::from_chars(begin, p, value);
    // The conversion reports too small and too large by the same error and leaves value alone. So
    // 1e-400 is read as 0 and -1e-400 as -0, while 1e400 is refused.
    if (error == std::errc::result_out_of_range && TooSmall(std::string_view(begin, static_cast<size_t>(p - begin))))
        value = *begin == '-' ? -0.0 : 0.0;
    else if (error != std::errc() || stop != p || !std::isfinite(value))
        throw JsonError("the number is beyond double");
    at_ = static_cast<size_t>(p - text_.data());
    return value;
}

std::string JsonCursor::String()
{
    std::string out;
    SkipSpace();
    Escaped(out);
    return out;
}

std::string_view JsonCursor::String(std::string& out)
{
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '"') {
        const size_t first = at_ + 1;
        for (size_t i = first; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') {
                at_ = i + 1;
                return text_.substr(first, i - first);
            }
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
                break;
        }
    }
    // at_ has not moved yet, so Escaped starts again from the opening quote. It also raises the
    // errors for a missing quote, a control character or text that ends inside the string.
    out.clear();
    Escaped(out);
    return out;
}

std::string_view JsonCursor::Key()
{
    std::string escaped;
    std::string_view key = String(escaped);
    // The address tells where the view points: into the text, or into the local string, which
    // would be gone on return.
    if (key.data() != escaped.data())
        return key;
    escapedKeys_.push_back(std::move(escaped));
    // The view is taken anew from the stored string, as the characters of a short string move with
    // the object.
    return escapedKeys_.back();
}

void JsonCursor::Escaped(std::string& out)
{
    Expect('"');
    for (;;) {
        // A run of plain characters at once.
        size_t run = at_;
        while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
               static_cast<unsigned char>(text_[run]) >= 0x20)
            ++run;
        out.append(text_.data() + at_, run - at_);
        at_ = run;
        // The run stopped at a quote, a backslash, a control character or the end of the text,
        // where Take throws. Past the two checks below only the backslash is left.
        char c = Take();
        if (c == '"')
            return;
        if (static_cast<unsigned char>(c) < 0x20)
            throw JsonError("a control character in a string");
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
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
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
    // A skipped value is checked as strictly as one that is used, numbers and repeated keys
    // included. The recursion is bounded because Open limits the depth.
    switch (Peek()) {
    case Kind::Object: Object([this](std::string_view) { Skip(); }); break;
    case Kind::Array: Array([this] { Skip(); }); break;
    case Kind::String: {
        std::string escaped;
        String(escaped);
        break;
    }
    case Kind::Number: Number(); break;
    case Kind::Boolean: Boolean(); break;
    case Kind::Null: Null(); break;
    }
}

void JsonCursor::Finish()
{
    // The other readers do not look at what follows their value, so the caller has to call this
    // after the outermost one.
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
    // Counted before the test: the 64th level is still accepted, the 65th throws.
    if (++depth_ > kMaxDepth)
        throw JsonError("nested too deeply");
}

bool JsonCursor::Close(char c)
{
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
        ++at_;
        // Lowers the depth for an empty object or list only. After items, Next reads the closing
        // character, and Object or ArrayNext lowers the depth.
        --depth_;
        return true;
    }
    return false;
}

bool JsonCursor::Next(char close)
{
    SkipSpace();
    char c = Take();
    // A comma before the closing character is not noticed here; the reader of the next key or item
    // refuses it.
    if (c == ',')
        return true;
    if (c == close)
        return false;
    throw JsonError("',' was expected");
}

void JsonCursor::Word(std::string_view word)
{
    // Near the end of the text substr gives a shorter piece, which compares unequal, so a cut-off
    // word is refused too.
    if (text_.substr(at_, word.size()) != word)
        throw JsonError("not a JSON value");
    at_ += word.size();
}

void JsonCursor::CheckKeys(size_t first)
{
    // The few keys of an object are compared pair by pair; the many of a big one sorted.
    constexpr size_t kFewKeys = 16;
    // Inner objects have already removed their own keys, so everything from first on belongs to
    // the object just closed.
    auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(first);
    bool twice = false;
    // Sixteen keys cost at most 120 comparisons.
    if (keys_.size() - first <= kFewKeys) {
        for (auto a = begin; a != keys_.end() && !twice; ++a)
            twice = std::find(a + 1, keys_.end(), *a) != keys_.end();
    } else {
        // The order may be lost, as these keys are erased right after the check.
        std::sort(begin, keys_.end());
        twice = std::adjacent_find(begin, keys_.end()) != keys_.end();
    }
    keys_.erase(begin, keys_.end());
    if (keys_.empty())
        escapedKeys_.clear();
    if (twice)
        throw JsonError("a key is given twice");
}

unsigned JsonCursor::Hex4()
{
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        char c = Take();
        // Each digit pushes the earlier ones up by four bits: 20AC grows as 2, 20, 20A, 20AC.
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
