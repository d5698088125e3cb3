// A strict reader of JSON text that hands out one value at a time, so that a drawing file is read
// straight into the model without building a document tree first.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, unsigned code);

// Anything that is not the JSON the reader asked for: bad syntax, a value of another type, a
// number beyond double, a key given twice in one object, text that ends too soon.
struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JsonCursor {
public:
    enum class Kind { Object, Array, String, Number, Boolean, Null };

    explicit JsonCursor(std::string_view text) : text_(text) {}

    // The kind of the next value.
    Kind Peek();

    // Reads an object, calling member(key) for each member; member reads or skips its value.
    // An object that gives a key twice is refused.
    template <typename Member>
    void Object(Member member)
    {
        Open('{');
        if (Close('}'))
            return;
        size_t first = keys_.size();
        do {
            std::string key = String();
            Expect(':');
            member(key);
            keys_.push_back(std::move(key));
        } while (Next('}'));
        --depth_;
        CheckKeys(first);
    }

    // Reads an array, calling item() for each item; item reads its value.
    template <typename Item>
    void Array(Item item)
    {
        Open('[');
        if (Close(']'))
            return;
        do
            item();
        while (Next(']'));
        --depth_;
    }

    // A finite number. One too small for a double is read as the nearest one (a zero); one too
    // large is refused.
    double Number();
    // A string's content as UTF-8 (escapes resolved).
    std::string String();
    bool Boolean();
    void Null();
    // Reads any value and forgets it.
    void Skip();
    // Only white space may follow the value that was read.
    void Finish();

private:
    void SkipSpace();
    char Take();
    void Expect(char c);
    void Open(char c);
    bool Close(char c);
    // After an item: true when another one follows, false at the closing character.
    bool Next(char close);
    void Word(std::string_view word);
    unsigned Hex4();
    // Refuses a key given twice among keys_[first...], the keys of the object just read, and
    // forgets them.
    void CheckKeys(size_t first);

    std::string_view text_;
    size_t at_ = 0;
    int depth_ = 0;
    // The keys read so far of every object that is open, innermost last.
    std::vector<std::string> keys_;
};

} // namespace model
