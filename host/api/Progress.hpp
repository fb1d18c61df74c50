#pragma once
// The host's progress window: a title, numbered phases each with a maximum value, and the user's cancel.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>

// Opens the window (a second open while one is open replaces it).
GSErrCode HostOpenProcessWindow(const GS::UniString& title, std::int32_t phaseCount);
// Starts a new phase, also when its text was shown before.
GSErrCode HostSetProcessPhase(const GS::UniString& phaseText, std::int32_t maxValue, bool showPercent);
GSErrCode HostSetProcessValue(std::int32_t value);
// APIERR_CANCEL once the user pressed cancel (it stays so until the window is closed), else NoError.
GSErrCode HostIsProcessCanceled();
GSErrCode HostCloseProcessWindow();
