#pragma once
// `solvane part ARQUIVO.gsm [sections|2d|3d|parameter-script|description|parameters]`: prints a library part file.

#include <string>
#include <vector>

namespace App {

// args: the words after "part". Prints to standard output; 0 on success, 1 for an unreadable part, 2 for a usage
// fault (one line on standard error).
int PartCommand(const std::vector<std::string>& args);

} // namespace App
