// Numbers written as Python's repr() and "%r" write a float: the shortest digits that read back
// as the same double, fixed between 1e-4 and 1e16, else with an exponent of two digits or more.
#pragma once

#include <string>

void append_repr(std::string& out, double value);
