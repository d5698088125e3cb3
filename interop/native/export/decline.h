// A drawing the tool does not write: the export then runs as it does without the tool.
#pragma once

#include <stdexcept>
#include <string>

struct Decline : std::runtime_error {
    explicit Decline(const std::string& why) : std::runtime_error(why) {}
};
