#pragma once

// A part's or a placed object's parameter list as the variables of its 2D script.

#include "api/ParameterList.hpp"
#include "gdl2d/GdlInterpreter.hpp"

#include <map>
#include <string>

namespace Gdl2D {

// One variable per parameter, by its upper-case name (angles in degrees); titles and separators are left out. An array
// whose values are not what its dimensions declare (a list that no reader would hand on) becomes an empty value, never
// a walk past its values.
void AddParameterVariables(API_AddParType** list, std::map<std::string, Value>& variables);

} // namespace Gdl2D
