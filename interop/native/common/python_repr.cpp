/*
 * Appends a finite double as Python's repr writes it. std::to_chars yields the shortest digits
 * that read back as the same value; the code splits them into sign, digits and exponent, then lays
 * them out in fixed or scientific form.
 */
#include "python_repr.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

void append_repr(std::string& out, double value) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* p = buffer;
    const char* end = result.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[32];
    int count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    int exponent = 0;
    // std::from_chars refuses a leading plus, so e+16 is read from the 1, while e-05 keeps its
    // minus.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    // value = 0.DIGITS x 10^point, as Python's formatting counts.
    int point = exponent + 1;
    size_t n = static_cast<size_t>(count);
    // Fixed form covers exponents -4 to 15: 0.0001 has point -3 and stays fixed, 1e16 has point 17
    // and becomes 1e+16.
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-point), '0');
            out.append(digits, n);
        } else if (point >= count) {
            out.append(digits, n);
            out.append(static_cast<size_t>(point - count), '0');
            out += ".0";
        } else {
            out.append(digits, static_cast<size_t>(point));
            out += '.';
            out.append(digits + point, n - static_cast<size_t>(point));
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits + 1, n - 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = std::abs(exponent);
    // The exponent gets at least two digits, as in 1e-05.
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
}
