#pragma once
// Bodies of a placed object or lamp from its library part's 3D script: the subset of 3D GDL the add-on writes
// (transformations, BLOCK/BRICK, CYLIND, SPHERE, PRISM and PRISM_, LIN_, and bodies given by BASE, VERT/TEVE,
// EDGE, PGON and BODY, with MATERIAL and DEFINE MATERIAL). The script runs with the part's parameters, then the
// element's, A, B and the 3D globals (GLOB_VIEW_TYPE 3). Counts a script asks for are bounded: a script that runs
// too long or makes too many vertices stops, and the element then has no body.

#include "model3d/ElementBodies.hpp"

#include <string>
#include <vector>

namespace Host::Model3D {

struct ScriptOutcome {
    std::vector<Body> bodies; // placed by their matrix, like mesh bodies
    std::string error;        // empty when the script ran (or the part has no 3D script)
};

ScriptOutcome ScriptBodies(BuildContext& context, const ElementRecord& element);

// The limits of one element's script.
constexpr std::uint64_t MaxScriptSteps = 500'000;
constexpr std::size_t MaxScriptVertices = 200'000;

} // namespace Host::Model3D
