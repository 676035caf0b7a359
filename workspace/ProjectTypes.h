#pragma once
// The small types of the module scan, kept free of Qt so the plain scan code
// can share them with the project list.

#include <cstdint>
#include <string>
#include <vector>

// A room found by the module scan: its name and the line it stands on.
struct room {
    std::string name;
    std::int32_t line = 0;
};
using rarray = std::vector<room>;
// A line's tokens in the module scan.
using sarray = std::vector<std::string>;
