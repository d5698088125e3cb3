/*
 * Reads numbers from the cursor and throws Decline where their value or count is not the one
 * expected.
 */
#include "dump_values.h"

#include <cmath>

double integer(double v) {
    // A NaN fails the first test, an infinity the range.
    if (v != std::floor(v) || !(v >= -2147483648.0 && v <= 2147483647.0))
        throw Decline("an integer was expected");
    return v;
}

void numbers(JsonCursor& json, std::vector<double>& out, size_t count) {
    // out may hold earlier points, so only what this list adds is counted.
    size_t start = out.size();
    json.list([&] { out.push_back(json.number()); });
    if (out.size() - start != count)
        throw Decline("too few or too many numbers");
}

void point(JsonCursor& json, double* xy) {
    std::vector<double> v;
    numbers(json, v, 2);
    xy[0] = v[0];
    xy[1] = v[1];
}

void points(JsonCursor& json, std::vector<double>& out) {
    json.list([&] { numbers(json, out, 2); });
}
