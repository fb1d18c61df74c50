#pragma once
// Undoable steps: element and attribute changes are made only inside one.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <functional>

// Runs body once. On 0 the step becomes one undo entry under its name; on any other result (or an exception) every
// change made inside is rolled back and the result returned. A step inside a step is refused (APIERR_REFUSEDCMD).
GSErrCode HostCallUndoableCommand(const GS::UniString& name, const std::function<GSErrCode()>& body);
