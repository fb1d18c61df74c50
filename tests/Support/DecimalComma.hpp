#pragma once
// Drawn texts write numbers with a decimal comma; the tests read them back with the C library, which wants a point.

#include <cctype>
#include <string>

namespace TestSupport {

// The line with every comma between two digits made a point; the ", " that separates the line's parts stays.
inline std::string WithDecimalPoints(std::string line) {
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        if (line[i] == ',' && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(line[i + 1])))
            line[i] = '.';
    return line;
}

} // namespace TestSupport
