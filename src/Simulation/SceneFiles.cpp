#include "Simulation/SceneFiles.hpp"

#include "Simulation/PolygonPieces.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace Kandelor::Radiance {

namespace {

constexpr int kCoordinateDecimals = 6;
constexpr int kMaterialDecimals = 4;

std::string Coordinate(double value) {
    return FormatNumber(value, kCoordinateDecimals);
}

// FormatNumber's text appended in place: a scene of many vertices writes millions of them.
void AppendCoordinate(std::string& text, double value) {
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kCoordinateDecimals);
    if (ec != std::errc()) {
        text += '0';
        return;
    }
    const std::string_view number(buffer, static_cast<std::size_t>(ptr - buffer));
    text += number == "-0.000000" ? number.substr(1) : number;
}

std::string MaterialIdentifier(std::size_t index, const Simulation::Material& material) {
    std::string id = "m";
    id += std::to_string(index);
    id += '_';
    id += SanitizeName(material.name);
    return id;
}

void AppendSensorLine(std::string& text, double x, double y, double z, double dx, double dy, double dz) {
    text += Coordinate(x) + " " + Coordinate(y) + " " + Coordinate(z) + " " + Coordinate(dx) + " " + Coordinate(dy) +
            " " + Coordinate(dz) + "\n";
}

bool AllFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

bool GridFinite(const Simulation::CalculationPlane& plane) {
    const Simulation::CalculationGrid& g = plane.grid;
    return AllFinite({g.x0, g.y0, g.dx, g.dy, g.z, plane.originX, plane.originY, plane.axisX, plane.axisY,
                      plane.normalX, plane.normalY});
}

} // namespace

bool LuminaireNumbersFinite(const Simulation::Luminaire& l) {
    const Photometry::IesPhotometry& p = l.photometry;
    const Photometry::LuminaireSettings& s = l.settings;
    if (!AllFinite({l.x,
                    l.y,
                    l.z,
                    l.rotation,
                    l.dimming,
                    l.arraySpacingX,
                    l.arraySpacingY,
                    l.lengthFactor,
                    s.maintenanceFactor,
                    s.c0Rotation,
                    s.tiltAngle,
                    s.tiltDirection,
                    s.centerX,
                    s.centerY,
                    s.centerZ,
                    p.width,
                    p.length,
                    p.height,
                    p.lumensPerLamp,
                    p.candelaMultiplier,
                    p.ballastFactor,
                    p.inputWatts}))
        return false;
    for (const std::vector<double>* list : {&p.verticalAngles, &p.horizontalAngles}) {
        for (double v : *list) {
            if (!std::isfinite(v))
                return false;
        }
    }
    for (const std::vector<double>& row : p.candela) {
        for (double v : row) {
            if (!std::isfinite(v))
                return false;
        }
    }
    return true;
}

std::string NonFiniteElement(const Simulation::Scene& scene) {
    for (std::size_t i = 0; i < scene.materials.size(); ++i) {
        const Simulation::Material& m = scene.materials[i];
        if (!AllFinite({m.r, m.g, m.b, m.frontReflectance, m.backReflectance}))
            return "material " + m.name;
    }
    for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
        for (const Simulation::Point3D& v : scene.polygons[k].vertices) {
            if (!AllFinite({v.x, v.y, v.z}))
                return "superficie p" + std::to_string(k);
        }
    }
    for (const Simulation::Luminaire& l : scene.luminaires) {
        if (!LuminaireNumbersFinite(l))
            return "luminaria " + l.name;
    }
    for (const Simulation::CalculationPlane& plane : scene.planes) {
        if (!GridFinite(plane))
            return "plano de calculo " + plane.name;
    }
    for (std::size_t i = 0; i < scene.loosePoints.size(); ++i) {
        const Simulation::SensorPoint& s = scene.loosePoints[i];
        if (!AllFinite({s.x, s.y, s.z, s.dx, s.dy, s.dz}))
            return "ponto avulso " + std::to_string(i + 1);
    }
    return {};
}

void AppendNumber(std::string& text, double value, int decimals) {
    char buffer[400]; // the largest double in fixed notation needs 309 digits plus the decimals
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (ec != std::errc()) {
        text += '0';
        return;
    }
    const std::string_view number(buffer, static_cast<std::size_t>(ptr - buffer));
    text += number == "-0.000000" || number == "-0" ? number.substr(1) : number;
}

std::string FormatNumber(double value, int decimals) {
    std::string text;
    AppendNumber(text, value, decimals);
    return text;
}

std::string SanitizeName(const std::string& name) {
    if (name.empty())
        return "x";
    std::string out = name;
    for (char& c : out) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit)
            c = '_';
    }
    return out;
}

std::string WriteMaterials(const Simulation::Scene& scene) {
    std::string text = "# Solvane: superficies difusas (plastic sem especular) e vidros (glass)\n";
    for (std::size_t i = 0; i < scene.materials.size(); ++i) {
        const Simulation::Material& m = scene.materials[i];
        const std::string id = MaterialIdentifier(i, m);
        const std::string rgb = FormatNumber(m.r, kMaterialDecimals) + " " + FormatNumber(m.g, kMaterialDecimals) +
                                " " + FormatNumber(m.b, kMaterialDecimals);
        if (!m.glass) {
            text += "void plastic " + id + "\n0\n0\n5 " + rgb + " 0 0\n\n";
        } else if (!Simulation::IsOneSidedGlass(m)) {
            text += "void glass " + id + "\n0\n0\n3 " + rgb + "\n\n";
        } else {
            // Specular reflection only on the side the polygon's normal faces; transmission on both; no diffuse part.
            for (const auto& [suffix, reflectance] :
                 {std::pair<const char*, double>{"", m.frontReflectance}, {"_ext", m.backReflectance}}) {
                std::string e = "if(Rdot,";
                e += FormatNumber(reflectance, kMaterialDecimals);
                e += ",0)";
                text += "void BRTDfunc " + id + suffix + "\n10 " + e + " " + e + " " + e + " " + rgb +
                        " 0 0 0 .\n0\n9 0 0 0 0 0 0 0 0 0\n\n";
            }
        }
    }
    return text;
}

std::string WriteGeometry(const Simulation::Scene& scene, const Simulation::ScenePieces* pieces) {
    const Simulation::ScenePieces own = pieces ? Simulation::ScenePieces() : Simulation::PiecesOfScene(scene);
    if (!pieces)
        pieces = &own;
    std::string text = "# Solvane: geometria do ambiente\n";
    for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
        const Simulation::ScenePolygon& p = scene.polygons[k];
        if (p.vertices.size() < 3 || p.material < 0 || static_cast<std::size_t>(p.material) >= scene.materials.size())
            continue;
        const Simulation::Material& m = scene.materials[static_cast<std::size_t>(p.material)];
        std::string head = MaterialIdentifier(static_cast<std::size_t>(p.material), m);
        if (p.exteriorFace && Simulation::IsOneSidedGlass(m))
            head += "_ext";
        head += " polygon p" + std::to_string(k) + "\n0\n0\n";
        // A polygon of many vertices goes as pieces of few, each under the polygon's own name: the octree cannot
        // hold it whole, and every ray meeting its cells would test all its vertices.
        const auto write = [&](const std::vector<Simulation::Point3D>& piece) {
            text += head + std::to_string(3 * piece.size()) + "\n";
            for (const Simulation::Point3D& v : piece) {
                text += '\t';
                AppendCoordinate(text, v.x);
                text += ' ';
                AppendCoordinate(text, v.y);
                text += ' ';
                AppendCoordinate(text, v.z);
                text += '\n';
            }
            text += "\n";
        };
        if (p.vertices.size() <= Simulation::kPieceVertices || k >= pieces->size())
            write(p.vertices);
        else
            for (const std::vector<Simulation::Point3D>& piece : (*pieces)[k])
                write(piece);
    }
    return text;
}

std::vector<std::string> OctreeResolutionArguments(const Simulation::Scene& scene) {
    constexpr double kDefaultResolution = 16384.0; // oconv's own
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (const Simulation::ScenePolygon& polygon : scene.polygons) {
        for (const Simulation::Point3D& v : polygon.vertices) {
            const double c[3] = {v.x, v.y, v.z};
            for (int q = 0; q < 3; ++q) {
                low[q] = std::min(low[q], c[q]);
                high[q] = std::max(high[q], c[q]);
            }
        }
    }
    double extent = 0.0;
    for (int q = 0; q < 3; ++q)
        extent = std::max(extent, high[q] - low[q]);
    const double resolution = std::ceil(extent / kFinestOctreeCell);
    if (!(resolution >= 1.0 && resolution < kDefaultResolution))
        return {};
    return {"-r", std::to_string(static_cast<int>(resolution))};
}

std::string WriteSensors(const Simulation::Scene& scene) {
    std::string text;
    for (const Simulation::CalculationPlane& plane : scene.planes) {
        for (const Simulation::Point2D& p : Simulation::GridPoints(plane.grid)) {
            if (plane.vertical)
                AppendSensorLine(text, plane.originX + p.x * plane.axisX, plane.originY + p.x * plane.axisY, p.y,
                                 plane.normalX, plane.normalY, 0.0);
            else
                AppendSensorLine(text, p.x, p.y, plane.grid.z, 0.0, 0.0, plane.facesDown ? -1.0 : 1.0);
        }
    }
    return text;
}

std::string WriteLoosePoints(const Simulation::Scene& scene) {
    std::string text;
    for (const Simulation::SensorPoint& s : scene.loosePoints)
        AppendSensorLine(text, s.x, s.y, s.z, s.dx, s.dy, s.dz);
    return text;
}

} // namespace Kandelor::Radiance

namespace Kandelor::Simulation {

bool IsOneSidedGlass(const Material& material) {
    return material.glass && material.frontReflectance >= 0.0;
}

} // namespace Kandelor::Simulation
