// A strict reader of JSON text that hands out one value at a time, so that a drawing file is read
// straight into the model without building a document tree first.
#pragma once

#include <deque>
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
    // A cursor that reads on from offset, depth values deep in the text.
    JsonCursor(std::string_view text, size_t offset, int depth) : text_(text), at_(offset), depth_(depth) {}

    // The kind of the next value.
    Kind Peek();

    // Reads an object, calling member(key) for each member (key a std::string_view, valid until
    // the cursor is gone); member reads or skips its value. An object that gives a key twice is
    // refused.
    template <typename Member>
    void Object(Member member)
    {
        Open('{');
        if (Close('}'))
            return;
        size_t first = keys_.size();
        do {
            std::string_view key = Key();
            Expect(':');
            member(key);
            keys_.push_back(key);
        } while (Next('}'));
        --depth_;
        CheckKeys(first);
    }

    // Reads an array, calling item() for each item; item reads its value.
    template <typename Item>
    void Array(Item item)
    {
        if (!ArrayBegin())
            return;
        do
            item();
        while (ArrayNext());
    }

    // The same in steps, for a reader that walks the items itself: ArrayBegin reads the opening
    // bracket and tells whether an item follows; after each item, ArrayNext tells whether another
    // one follows, and reads the closing bracket when none does.
    bool ArrayBegin()
    {
        Open('[');
        return !Close(']');
    }
    bool ArrayNext()
    {
        if (Next(']'))
            return true;
        --depth_;
        return false;
    }
    // Where the next value starts, after white space.
    size_t ValueOffset()
    {
        SkipSpace();
        return at_;
    }
    // Goes on from where another cursor of the same text stopped.
    void Resume(const JsonCursor& other)
    {
        at_ = other.at_;
        depth_ = other.depth_;
    }

    // A finite number. One too small for a double is read as the nearest one (a zero); one too
    // large is refused.
    double Number();
    // A string's content as UTF-8 (escapes resolved).
    std::string String();
    // The same, as a view of the text where the string holds no escape, else of out.
    std::string_view String(std::string& out);
    bool Boolean();
    void Null();
    // Reads any value and forgets it.
    void Skip();
    // Only white space may follow the value that was read.
    void Finish();

    // The text read, and how many objects and lists the cursor is in.
    std::string_view Text() const { return text_; }
    int Depth() const { return depth_; }

private:
    // An object's key, from the text itself unless it holds escapes.
    std::string_view Key();
    // The content of the string that starts at at_ (its opening quote), escapes resolved into
    // out; at_ is left after the closing quote.
    void Escaped(std::string& out);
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
    std::vector<std::string_view> keys_;
    // The keys that held escapes, resolved; a deque, so that the views of them stay valid.
    std::deque<std::string> escapedKeys_;
};

} // namespace model
