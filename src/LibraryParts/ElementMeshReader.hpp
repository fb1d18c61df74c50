#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/Model3D.hpp"

#include <map>

namespace Kandelor::Archicad {

// Host materials without a project surface, keyed from 1000000 upwards in the order a reading meets them.
using MeshMaterials = std::map<int32_t, API_UmatType>;

// First key of the material table; polygon materials below it are project surface indices.
constexpr int32_t FirstMeshMaterialKey = 1000000;

// All 3D bodies of the element in model coordinates. APIERR_NO3D when it yields no point or no polygon.
GSErrCode ReadElementMesh(const API_Guid& element, ElementMesh& mesh, MeshMaterials* materials);
GSErrCode ReadBody(int32_t bodyIndex, ElementMesh& body);
int32_t ReadBodyMaterial(int32_t hostMaterialIndex, MeshMaterials* materials, int32_t& nextNumber);
Point3D TransformPoint(const double matrix[12], double x, double y, double z);

} // namespace Kandelor::Archicad
