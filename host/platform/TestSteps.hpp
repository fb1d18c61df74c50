#pragma once
// Steps at which a test holds the program, so that what a kill, or a second run, finds at each one is checked
// without racing it: $SOLVANE_TEST_STEP = "STEP[#N]:kill" ends the program with SIGKILL the N-th time (the first by
// default) it reaches STEP, "STEP[#N]:stop" stops it with SIGSTOP there until it is sent SIGCONT (the test sees the
// stop through waitid). Any other value holds nothing. The variable is read again whenever it changes, so that a child
// process a test forks may be given it.
//
// "project-read": `solvane run` has read its project, before the command runs.
// "part-opened": a library part opened under its name, the name held and nothing written yet.
// "started PROGRAM": a child of a batch is running PROGRAM (its file name, e.g. "started rtrace"), before the batch
// polls it; the version probe is not a batch's.
// The steps of `solvane run ... --save-as`, in order: "held" (the run holds its project and its target), then within
// the save "project-written" (the new project file whole under its temporary name), "library-file" (each file of the
// library's copy written; also each file of a plain folder copy, Platform::CopyFolderNoFollow), "library-staged" (the
// copy whole), "journal-written" (the journal of the pair in place), "library-aside" (an earlier library moved aside),
// "library-placed" (the copy under the library's name), "project-placed" (the project file under its name),
// "earlier-library-removed".

#include <string_view>

namespace Platform {

void TestStepReached(std::string_view step);

} // namespace Platform
