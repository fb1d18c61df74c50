#pragma once
// 3D colour maps: the false-colour bands of a Zone's work plane, and of its walls, ceiling and floor, as Morphs
// whose polygons carry one surface per colour, hidden in the floor plan.

#include "Drawing/DrawingRecords.hpp"
#include "Drawing/ResultAttributes.hpp"

#include "api/Coord3D.hpp"

#include <functional>
#include <string>
#include <vector>

struct API_Body;

namespace Kandelor::Archicad {

struct ColourPolygon3D {
    std::int32_t colourIndex = 0; // 0..n bands, n + 1 isoline strips
    std::vector<API_Coord3D> outer;
    std::vector<std::vector<API_Coord3D>> holes;
};

using PointMapping = std::function<API_Coord3D(const Simulation::Point2D&)>;

struct MorphBodyContext {
    double storeyElevation = 0.0;
    API_Body* body = nullptr;
};

GSErrCode DrawZoneColorMap3D(const ZoneDrawing& drawing, const ResultLayers& layers, const DrawingOptions& options,
                             std::vector<std::string>& log);
GSErrCode DrawZoneSurfacesColorMap3D(const ZoneDrawing& drawing, const ResultLayers& layers,
                                     const DrawingOptions& options, std::vector<std::string>& log);
void BandPolygons3D(const std::vector<Simulation::Isoband>& bands, const PointMapping& map, const API_Vector3D& normal,
                    std::vector<ColourPolygon3D>& out);
void IsolineStrips3D(const std::vector<Simulation::Isoline>& isolines, std::int32_t slot, const PointMapping& map,
                     const API_Vector3D& normal, std::vector<ColourPolygon3D>& out);
GSErrCode CreateColourMapMorphs(const std::vector<ColourPolygon3D>& polygons, short storey, const std::string& name,
                                const ResultLayers& layers, const DrawingOptions& options,
                                std::vector<std::string>& log, bool workPlane);
GSErrCode MorphBodyFromLoop(const MorphBodyContext& context, const std::vector<API_Coord3D>& ring,
                            std::vector<std::int32_t>& edges);

// The surface name of a colour slot on a storey ("Solvane < 50 lx" on storey 0, "Solvane < 50 lx - pavimento 1" on
// storey 1, "Solvane curva isolux" for the isolines on every storey).
GS::UniString ColourSlotSurfaceName(const std::vector<double>& levels, std::int32_t slot, std::int16_t storey);

} // namespace Kandelor::Archicad
