#pragma once
// The program's terminal: the progress window as one redrawn line on standard error (when it is a terminal), and
// Ctrl-C as the progress window's cancel button.

namespace App {

void InstallProgressDisplay();

} // namespace App
