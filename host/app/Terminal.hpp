#pragma once
// The program's terminal: the progress window as one redrawn line on standard error (when it is a terminal), and
// Ctrl-C or a termination request as the progress window's cancel button.

namespace App {

void InstallProgressDisplay();

// The signal (SIGINT, SIGTERM) that cancelled a run and asks the program to stop there; 0 when none came.
int StopSignal();

} // namespace App
