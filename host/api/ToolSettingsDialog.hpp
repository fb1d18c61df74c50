#pragma once
// The host's own settings dialog of a tool.

#include "api/Elements.hpp"

// Shows the settings dialog of the tool of an element type; 0 when closed with OK (the settings become the tool's
// defaults), APIERR_CANCEL when cancelled. Answered by the scripted user ("toolSettings" in the answers file);
// unscripted it is closed with OK and changes nothing.
GSErrCode HostOpenToolSettingsDialog(API_ElemTypeID type);
