#pragma once
// The add-on's undoable steps: no exception of a step's body reaches the host.

#include "api/Errors.hpp"

#include <functional>
#include <string>

namespace Kandelor::Archicad {

// Runs body as one undoable step named name (UTF-8). An exception thrown by the body is reported as
// "EXCECAO em <name>: <what>" and ends the step with APIERR_GENERAL, so that the host rolls it back.
GSErrCode CallUndoableStep(const std::string& name, const std::function<GSErrCode()>& body);

} // namespace Kandelor::Archicad
