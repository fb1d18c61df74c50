#pragma once
// What the last 2D drawing run left for tests to read.

#include "api/ShapePrimitives.hpp"

#include <string>

namespace Host::Gdl2DState {

// The interpreter's message when the last HostGetShapePrimitives stopped on a script error; empty otherwise.
std::string& LastMessage();

// HostGetShapePrimitives for a drawing at the given scale: GLOB_SCALE is that scale, as the host runs a part's 2D
// script for the window it draws (the floor plan's own scale otherwise).
GSErrCode ShapePrimitivesAtScale(std::int32_t libIndex, const API_Guid& element, std::int32_t gdlContext, double scale,
                                 ShapePrimsProc callback);

} // namespace Host::Gdl2DState
