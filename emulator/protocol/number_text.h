// Numbers as the host shows them in its transcript and status texts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The shortest fixed-point text that reads back as the same double.
inline std::wstring FormatNumber(double value)
{
    char buffer[64];
    for (int digits = 0; digits <= 17; ++digits) {
        snprintf(buffer, sizeof buffer, "%.*f", digits, value);
        if (strtod(buffer, nullptr) == value) break;
    }
    return std::wstring(buffer, buffer + strlen(buffer));
}
