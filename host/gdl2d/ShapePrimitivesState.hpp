#pragma once
// What the last 2D drawing run left for tests to read.

#include <string>

namespace Host::Gdl2DState {

// The interpreter's message when the last HostGetShapePrimitives stopped on a script error; empty otherwise.
std::string& LastMessage();

} // namespace Host::Gdl2DState
