// The #include directives of one source text, as the folder-layering tests read them.
#pragma once

#include <istream>
#include <regex>
#include <string>
#include <vector>

namespace StructureTest {

struct Include {
    std::string file; // relative to the tree being checked
    int line = 0;
    std::string target;
    bool quoted = true;
};

inline std::vector<Include> Includes(const std::string& file, std::istream& text) {
    static const std::regex directive(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::vector<Include> includes;
    std::string line;
    int number = 0;
    while (std::getline(text, line)) {
        ++number;
        std::smatch match;
        if (std::regex_search(line, match, directive))
            includes.push_back({file, number, match[2].str(), match[1].str() == "\""});
    }
    return includes;
}

} // namespace StructureTest
