#include "LibraryParts/ModelPlanScript.hpp"

#include "LibraryParts/GdlText.hpp"
#include "LibraryParts/PolygonLoops.hpp"

#include <cmath>
#include <sstream>

namespace Kandelor::Archicad {

namespace {

constexpr double MinStretchWidth = 0.000000001;
const char* const AlphaComment = "! contorno do alfa: a projecao da geometria desenharia os cartoes";

std::string ProjectionLine(const PlanRepresentation& plan) {
    return std::string("PROJECT2 ") + (plan.bottomView ? "-3" : "3") + ", 270, 2";
}

// The projection, unless the outline came from the picture's alpha and would disagree with it.
std::string ProjectionOrAlphaComment(const PlanRepresentation& plan) {
    return plan.outlineFromAlpha && HasPlanOutline(plan) ? AlphaComment : ProjectionLine(plan);
}

} // namespace

const char* SymRepParameterName() {
    return "symRep";
}
const char* UseMvoParameterName() {
    return "useMVO";
}
const char* SymFillParameterName() {
    return "symFill";
}
const char* SymFillPenParameterName() {
    return "symFillPen";
}
const char* SymBackPenParameterName() {
    return "symBackPen";
}
const char* ShowAxisParameterName() {
    return "showAxis";
}
const char* OverrideSurfacesParameterName() {
    return "overrideSurfaces";
}
const char* SeoSplitParameterName() {
    return "seoSplit";
}
const char* TessaroLibraryGlobalName() {
    return "Tessaro OVM";
}
const char* TessaroPlanRepFieldName() {
    return "tsrPlanRep";
}

bool StretchIntervalUsable(const StretchInterval& interval, double reference) {
    return interval.active && interval.high - interval.low > MinStretchWidth && reference > 0;
}

std::string StretchCoordinateExpression(double x, const StretchInterval& interval, double reference,
                                        const std::string& name) {
    if (!StretchIntervalUsable(interval, reference))
        return FormatGdlNumber(x);
    const std::string ref = FormatGdlNumber(reference);
    if (x < interval.low)
        return FormatGdlNumber(x) + " + (" + ref + " - " + name + ") / 2";
    if (x > interval.high)
        return FormatGdlNumber(x) + " + (" + name + " - " + ref + ") / 2";
    const std::string width = FormatGdlNumber(interval.high - interval.low);
    return FormatGdlNumber(interval.low) + " + (" + ref + " - " + name + ") / 2 + " +
           FormatGdlNumber(x - interval.low) + " * (" + name + " - " + ref + " + " + width + ") / " + width;
}

bool HasPlanOutline(const PlanRepresentation& plan) {
    for (const PlanOutlineRing& ring : plan.outlines)
        if (!ring.isHole && ring.points.size() >= 3)
            return true;
    return false;
}

void WritePlanPolygons(std::ostream& out, const PlanRepresentation& plan, int32_t mask, const std::string& indent) {
    std::vector<const PlanOutlineRing*> outers;
    for (const PlanOutlineRing& ring : plan.outlines)
        if (!ring.isHole && ring.points.size() >= 3)
            outers.push_back(&ring);
    if (outers.empty())
        return;
    std::vector<std::vector<const PlanOutlineRing*>> holesOf(outers.size());
    for (const PlanOutlineRing& ring : plan.outlines) {
        if (!ring.isHole || ring.points.size() < 3)
            continue;
        size_t best = outers.size();
        double bestArea = 0;
        for (size_t o = 0; o < outers.size(); ++o) {
            if (!PointInOutline(outers[o]->points, ring.points[0]))
                continue;
            const double area = std::abs(SignedPolygonArea(outers[o]->points));
            if (best == outers.size() || area < bestArea) {
                best = o;
                bestArea = area;
            }
        }
        if (best < outers.size())
            holesOf[best].push_back(&ring);
    }
    for (size_t o = 0; o < outers.size(); ++o) {
        std::vector<const PlanOutlineRing*> contours{outers[o]};
        contours.insert(contours.end(), holesOf[o].begin(), holesOf[o].end());
        const bool withHoles = contours.size() >= 2;
        size_t count = 0;
        for (const PlanOutlineRing* c : contours)
            count += c->points.size() + (withHoles ? 1 : 0);
        out << indent << "POLY2_B " << count << ", " << mask << ", symFillPen, symBackPen,\n";
        size_t written = 0;
        auto entry = [&](const Point2D& p, int status) {
            const double x = plan.mirrorOutlineX ? -p.x : p.x;
            out << indent << '\t' << StretchCoordinateExpression(x, plan.stretchA, plan.referenceA, "A") << ", "
                << StretchCoordinateExpression(p.y, plan.stretchB, plan.referenceB, "B") << ", " << status;
            ++written;
            out << (written < count ? ",\n" : "\n");
        };
        for (const PlanOutlineRing* c : contours) {
            for (const Point2D& p : c->points)
                entry(p, 1);
            if (withHoles)
                entry(c->points[0], -1);
        }
    }
}

std::string BuildPlan2DScript(const PlanRepresentation& plan) {
    std::ostringstream out;
    const bool outline = HasPlanOutline(plan);
    if (plan.pictureId <= 0) {
        if (outline) {
            out << "SET FILL symFill\n";
            WritePlanPolygons(out, plan, 7, "");
            out << "\n";
        }
        out << ProjectionOrAlphaComment(plan) << "\n";
    } else {
        const bool ab = plan.pictureFollowsAB;
        out << "! ---- representacao em planta: 1 vetorial, 2 imagem, 3 imagem + contorno ----\n"
            << "tsrRep = symRep\n"
            << "IF useMVO THEN\n"
            << "\ttsrMvo = 0\n"
            << "\ttsrOk = LIBRARYGLOBAL (\"" << TessaroLibraryGlobalName() << "\", \"" << TessaroPlanRepFieldName()
            << "\", tsrMvo)\n"
            << "\tIF tsrOk AND tsrMvo >= 1 AND tsrMvo <= 3 THEN tsrRep = tsrMvo\n"
            << "ENDIF\n\n"
            << "IF tsrRep = 2 OR tsrRep = 3 THEN\n"
            << "\tADD2 " << (ab ? "-A / 2" : FormatGdlNumber(plan.pictureX)) << ", "
            << (ab ? "-B / 2" : FormatGdlNumber(plan.pictureY)) << "\n"
            << "\tPICTURE2{2} " << plan.pictureId << ", " << (ab ? "A" : FormatGdlNumber(plan.pictureWidth)) << ", "
            << (ab ? "B" : FormatGdlNumber(plan.pictureHeight)) << ", 1\n"
            << "\tDEL 1\n"
            << "ENDIF\n";
        if (outline) {
            out << "IF tsrRep = 3 THEN\n";
            WritePlanPolygons(out, plan, 5, "\t");
            out << "ENDIF\n";
        }
        out << "IF tsrRep = 1 THEN\n";
        if (outline) {
            out << "\tSET FILL symFill\n";
            WritePlanPolygons(out, plan, 7, "\t");
        }
        out << "\t" << ProjectionOrAlphaComment(plan) << "\n"
            << "ENDIF\n";
    }
    out << "\n"
        << "axHX = A * " << FormatGdlNumber(0.5) << "\n"
        << "axHY = B * " << FormatGdlNumber(0.5) << "\n"
        << "HOTSPOT2 -axHX, -axHY\n"
        << "HOTSPOT2  axHX, -axHY\n"
        << "HOTSPOT2  axHX,  axHY\n"
        << "HOTSPOT2 -axHX,  axHY\n";
    if (plan.showAxis)
        out << "\n"
            << "IF " << ShowAxisParameterName() << " THEN\n"
            << "\taxR = MAX (A, B) * " << FormatGdlNumber(0.6) << "\n"
            << "\tHOTSPOT2 0, 0\n"
            << "\tLINE2 -axR, 0, axR, 0\n"
            << "\tLINE2 0, -axR, 0, axR\n"
            << "ENDIF\n";
    return out.str();
}

std::string BuildSymRepParameterScript() {
    return "VALUES{2} \"symRep\" 1, \"Vetorial\", 2, \"Imagem\", 3, \"Imagem + contorno\"\n"
           "IF useMVO THEN LOCK \"symRep\"\n";
}

} // namespace Kandelor::Archicad
