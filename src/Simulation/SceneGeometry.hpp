#pragma once
// The surfaces around the calculated Zones: the 3D bodies of the model elements near them as scene polygons, and
// one reflectance row per surface, script material or orientation those polygons use.

#include "LibraryParts/ElementMeshReader.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/SimulationRecords.hpp"
#include "Simulation/SurfaceReflectance.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// Keys to row indices for one collection; a key's index never changes.
struct SceneMaterialRegistry {
    std::map<std::string, int> indexOf;
    std::vector<Simulation::SurfaceReflectance>& rows;
};

// What the material lookup of one collection needs: the registry, the current element's material table and the
// caches (surfaces for the whole call, script materials per element).
struct SceneMaterialContext {
    SceneMaterialRegistry& registry;
    const MeshMaterials* elementMaterials = nullptr;
    std::map<int32_t, int> surfaceRows;
    std::map<int32_t, int> scriptRows;
};

void CollectSceneGeometry(const std::vector<ProjectZone>& zones, const std::set<API_Guid>& excludedGuids,
                          double workPlaneHeight, Simulation::Scene& scene,
                          std::vector<Simulation::SurfaceReflectance>& materials, std::vector<std::string>& log);
int RegisterSceneMaterial(SceneMaterialRegistry& registry, const Simulation::SurfaceReflectance& row);
// Row index of a mesh polygon's material, or -1 when the face has no usable material.
int SceneMaterialFor(SceneMaterialContext& context, int meshMaterial);

// The element types the scene takes, in the order it reads them.
const std::vector<API_ElemTypeID>& SceneElementTypes();
// Layers of the add-on's own drawings.
bool IsOwnLayerName(const std::string& name);

} // namespace Kandelor::Archicad
