#pragma once
// The library part of a luminaire imported from a model: its body with the model's surfaces embedded, a plan
// symbol drawn from the model (outline and view from below) and the luminaire parameter contract.

#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/ModelBodyScript.hpp"
#include "LibraryParts/ModelPlanScript.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// The part's body, moved so that its plan centre is at the origin and its base at z = 0; the box gives A, B and
// ZZYZX.
struct LuminairePartMesh {
    Archicad::ElementMesh mesh;
    Archicad::Box3D box;
};

GSErrCode BuildSketchUpLuminairePart(const LuminairePartMesh& mesh, const std::string& description,
                                     const Photometry::IesPhotometry& photometry,
                                     const Photometry::LuminaireSettings& settings, const GS::UniString& partName,
                                     std::int32_t& partIndex);
void SketchUpSurfaceParameters(const LuminairePartMesh& mesh, std::vector<Archicad::GdlSurface>& surfaces,
                               GS::Array<Archicad::SurfaceParameter>& parameters,
                               GS::Array<Archicad::EmbeddedPicture>& pictures);
bool WriteLuminaireViewImages(const LuminairePartMesh& mesh, const std::vector<Archicad::GdlSurface>& surfaces,
                              GS::Array<Archicad::EmbeddedPicture>& pictures, Archicad::PlanRepresentation& plan);
// The project's first solid fill, 1 when it has none.
std::int32_t SolidFillIndex();

} // namespace Kandelor::Commands
