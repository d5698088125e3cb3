// Strict JSON read in place over a buffer: what the export's reader in Python reads the same way,
// the rest declined (a key given twice, text that is not UTF-8, an integer too long for a
// double to hold exactly, a number beyond double).
#pragma once

#include <string>
#include <vector>

#include "decline.h"

class JsonCursor {
public:
    JsonCursor(const char* begin, const char* end) : p_(begin), end_(end) {}

    // The next character after white space; 0 at the end of the text.
    char peek();
    void take(char c);
    bool at_end() {
        peek();
        return p_ >= end_;
    }

    std::string string();
    // A number; integral is set when it is written without a fraction or an exponent.
    double number(bool* integral = nullptr);
    bool boolean();
    // True (and taken) when the next value is null.
    bool null();
    // Passes over one value of at most depth levels of nesting.
    void skip(int depth);
    // Where the next value begins; seek() goes back there.
    const char* here() {
        peek();
        return p_;
    }
    void seek(const char* at) { p_ = at; }
    // Where the last value read ended.
    const char* at() const { return p_; }
    // The end of the text.
    const char* end() const { return end_; }

    // Calls on_member(key) for each member of an object, on_member reading its value.
    template <class F>
    void object(F on_member) {
        take('{');
        if (peek() == '}') {
            ++p_;
            return;
        }
        // Objects of the drawings have a few keys; more are declined.
        std::string seen[MAX_KEYS];
        size_t count = 0;
        for (;;) {
            std::string key = string();
            for (size_t i = 0; i < count; ++i)
                if (seen[i] == key)
                    throw Decline("a key is given twice");
            if (count == MAX_KEYS)
                throw Decline("an object of many keys");
            seen[count++] = key;
            take(':');
            on_member(key);
            if (peek() == ',') {
                ++p_;
                continue;
            }
            take('}');
            return;
        }
    }

    // Calls on_item() for each item of a list, on_item reading it.
    template <class F>
    void list(F on_item) {
        take('[');
        if (peek() == ']') {
            ++p_;
            return;
        }
        for (;;) {
            on_item();
            if (peek() == ',') {
                ++p_;
                continue;
            }
            take(']');
            return;
        }
    }

private:
    static const size_t MAX_KEYS = 32;
    void append_utf8(std::string& out, unsigned code);
    unsigned hex4();

    const char* p_;
    const char* end_;
};
