// A file the native import does not take whole: the Python import takes it instead.
#pragma once

#include <stdexcept>
#include <string>

struct Declined : std::runtime_error {
    explicit Declined(const std::string& why) : std::runtime_error(why) {}
};
