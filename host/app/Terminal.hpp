#pragma once
// The program's terminal: the progress window as one redrawn line on standard error (when it is a terminal), and
// Ctrl-C or a termination request as the progress window's cancel button.

#include <string>
#include <string_view>

namespace App {

// A text that came from a file as the terminal may show it: control characters (C0, DEL and the C1 range) and bytes
// that are not UTF-8 become visible escapes ("\x1B", "\u009B"), so that a name in a project, a photometry or a
// part cannot move the cursor, retitle the window or clear the screen. Tab and line feed pass in a text of several
// lines; in one line they are escaped too ("\n", "\r" for the carriage return).
std::string Printable(std::string_view text, bool severalLines);

void InstallProgressDisplay();

// The signal (SIGINT, SIGTERM) that cancelled a run and asks the program to stop there; 0 when none came.
int StopSignal();

} // namespace App
