#pragma once
// Bodies of the building elements the project file describes by their fields (walls with openings, windows,
// doors, skylights, columns, beams, shells, meshes, curtain walls, stairs, railings).

#include "model3d/BodyShapes.hpp"
#include "project/Project.hpp"

#include <map>
#include <string>
#include <vector>

namespace Host::Model3D {

struct BuildContext {
    Model& model;
    std::map<std::int64_t, std::int32_t> bySurface;
    std::map<std::int64_t, std::int32_t> glassByTransparency;
    // Windows and doors by the GUID text of their wall, skylights by that of their roof or slab.
    std::map<std::string, std::vector<const ElementRecord*>> openingsOf;
};

std::int32_t SurfaceMaterial(BuildContext& context, std::int64_t surface);
double StoreyLevel(std::int16_t index);
void NoteOpenings(BuildContext& context, const std::vector<const ElementRecord*>& elements);

// Nothing for an element whose fields give no solid.
std::vector<Body> WallBodies(BuildContext& context, const ElementRecord& wall);
std::vector<Body> OpeningBodies(BuildContext& context, const ElementRecord& opening);
std::vector<Body> SkylightBodies(BuildContext& context, const ElementRecord& skylight);
// Skylight holes of a slab or roof, as plan rings.
std::vector<std::vector<P2>> SkylightHoles(const BuildContext& context, const ElementRecord& roof);
std::vector<Body> ColumnBodies(BuildContext& context, const ElementRecord& column);
std::vector<Body> BeamBodies(BuildContext& context, const ElementRecord& beam);
std::vector<Body> ShellBodies(BuildContext& context, const ElementRecord& shell);
std::vector<Body> MeshBodies(BuildContext& context, const ElementRecord& mesh);
std::vector<Body> CurtainWallBodies(BuildContext& context, const ElementRecord& curtainWall);
std::vector<Body> StairBodies(BuildContext& context, const ElementRecord& stair);
std::vector<Body> RailingBodies(BuildContext& context, const ElementRecord& railing);

} // namespace Host::Model3D
