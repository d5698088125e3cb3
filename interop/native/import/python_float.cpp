/*
 * Turns a double into text by letting std::to_chars find the shortest digits that read back
 * exactly, then laying those digits out anew in fixed or exponent form. The result is appended, so
 * text already in the string stays.
 */
#include "python_float.h"

#include <charconv>
#include <cstdlib>

void append_float(std::string& out, double value) {
    char buffer[40];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::scientific).ptr;
    // buffer: [-]d[.ddd]e(+|-)dd
    const char* p = buffer;
    if (*p == '-') out += *p++;
    char digits[24];
    int count = 0;
    while (*p != 'e') {
        if (*p != '.') digits[count++] = *p;
        ++p;
    }
    int exponent = std::atoi(std::string(p + 1, end).c_str());
    int point = exponent + 1;  // digits before the decimal point
    // Exponents from -4 to 15 take the fixed form: 0.00012 gives digits 12 and point -3, hence
    // three zeros after "0.".
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-point), '0');
            out.append(digits, static_cast<size_t>(count));
        } else if (point >= count) {
            out.append(digits, static_cast<size_t>(count));
            // 1500 has digits 15 and point 4, so two zeros fill it up to 1500.0.
            out.append(static_cast<size_t>(point - count), '0');
            out += ".0";
        } else {
            out.append(digits, static_cast<size_t>(point));
            out += '.';
            out.append(digits + point, static_cast<size_t>(count - point));
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    // The exponent has at least two digits: 1e-07.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
}
