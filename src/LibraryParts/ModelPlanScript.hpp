#pragma once

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/OutlineContours.hpp"

#include <ostream>
#include <string>

namespace Kandelor::Archicad {

struct PlanRepresentation {
    bool bottomView = true;
    bool showAxis = true;
    std::vector<PlanOutlineRing> outlines;
    bool mirrorOutlineX = false;
    bool outlineFromAlpha = false;
    StretchInterval stretchA;
    StretchInterval stretchB;
    double referenceA = 0.0;
    double referenceB = 0.0;
    int32_t pictureId = 0;
    double pictureX = 0.0;
    double pictureY = 0.0;
    double pictureWidth = 0.0;
    double pictureHeight = 0.0;
    bool pictureFollowsAB = false;
};

// Standard parameters of generated parts.
const char* SymRepParameterName();
const char* UseMvoParameterName();
const char* SymFillParameterName();
const char* SymFillPenParameterName();
const char* SymBackPenParameterName();
const char* ShowAxisParameterName();
const char* OverrideSurfacesParameterName();
const char* SeoSplitParameterName();
const char* TessaroLibraryGlobalName();
const char* TessaroPlanRepFieldName();

std::string BuildPlan2DScript(const PlanRepresentation& plan);
std::string BuildSymRepParameterScript();
std::string StretchCoordinateExpression(double value, const StretchInterval& interval, double reference,
                                        const std::string& name);
bool HasPlanOutline(const PlanRepresentation& plan);
void WritePlanPolygons(std::ostream& out, const PlanRepresentation& plan, int32_t mask, const std::string& indent);
bool StretchIntervalUsable(const StretchInterval& interval, double reference);

} // namespace Kandelor::Archicad
