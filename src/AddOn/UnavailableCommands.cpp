// Commands of subsystems not in this build. Each tells the user so in one line; none pretends to have done its
// work. A subsystem that arrives moves its functions out of this file. Every command of the menus is in this build.

#include "AddOn/CommandFunctions.hpp"

#include <vector>

namespace Kandelor {

// Keep in step with the functions of this file: a command moved out of it leaves this list too.
std::vector<std::int16_t> UnavailableCommandIds() {
    return {};
}

} // namespace Kandelor
