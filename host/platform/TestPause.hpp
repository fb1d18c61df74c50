#pragma once
// A test's hold on the program at a named step, so that a race between two runs can be made certain rather than
// likely: with SOLVANE_TEST_PAUSE set to "STEP:FOLDER", the first time the program reaches STEP it writes STEP and a
// line feed into the FIFO FOLDER/chegou and then waits until a byte comes through the FIFO FOLDER/siga. The variable
// unset, another step, a later arrival, or a folder without its two FIFOs (or no test listening on chegou) go on at
// once. Steps are named after the host operation they stand in.

#include <string_view>

namespace Platform {

void PauseAtTestStep(std::string_view step);

} // namespace Platform
