// Numbers written as Python's repr writes them (json.dumps of a float): the shortest digits
// that read back as the same double.
#pragma once

#include <string>

void append_float(std::string& out, double value);
