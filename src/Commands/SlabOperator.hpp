#pragma once
// Embedding a slab's body as the cut operator of a luminaire part.

#include <string>

namespace Kandelor::Commands {

// The name of the operator copy of a part: its name with " - Op", never a second one.
std::u16string OperatorPartName(const std::u16string& partName);

} // namespace Kandelor::Commands
