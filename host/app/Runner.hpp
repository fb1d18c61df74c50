#pragma once
// What the program does for `run` and `demo`.

#include "app/CommandLine.hpp"

#include <string>

namespace App {

constexpr int ExitOk = 0;
constexpr int ExitInput = 1;
constexpr int ExitUsage = 2;

int Run(const Options& options);
int Demo(const Options& options);

// One line on standard error, prefixed with the program's name.
void Complain(const std::string& line);

} // namespace App
