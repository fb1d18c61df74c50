#include "LibraryParts/ModelBodyScript.hpp"

#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/GdlScriptText.hpp"
#include "LibraryParts/GdlText.hpp"
#include "LibraryParts/ModelPlanScript.hpp"

#include <algorithm>
#include <sstream>

namespace Kandelor::Archicad {

namespace {

constexpr char Q = '"';

std::string ScaleFactor(const char* name, double reference) {
    return reference > 0 ? std::string(name) + " / " + FormatGdlNumber(reference) : "1.0";
}

void WriteScaleLine(std::ostream& out, const GdlScriptOptions& options, const std::string& indent) {
    out << indent << "MUL " << ScaleFactor("A", options.referenceA) << ", " << ScaleFactor("B", options.referenceB)
        << ", " << ScaleFactor("ZZYZX", options.referenceZZYZX) << "\n";
}

void WriteMaterialSwitch(std::ostream& out, const GdlScriptOptions& options, const GdlSurface& surface,
                         const std::string& indent) {
    const std::string expression = GdlLineText(surface.expression);
    if (options.embedSurfaces && !surface.embeddedName.empty()) {
        out << indent << "IF " << OverrideSurfacesParameterName() << " THEN\n"
            << indent << "\tMATERIAL " << expression << "\n"
            << indent << "ELSE\n"
            << indent << "\tMATERIAL " << Q << GdlQuotedName(surface.embeddedName) << Q << "\n"
            << indent << "ENDIF\n";
    } else {
        out << indent << "MATERIAL " << expression << "\n";
    }
}

void WritePgon(std::ostream& out, const MeshPolygon& polygon, const std::string& indent) {
    out << indent << "PGON " << polygon.edgeRefs.size() << ", 0, " << polygon.status;
    for (size_t i = 0; i < polygon.edgeRefs.size(); ++i) {
        if (i > 0 && i % 8 == 0)
            out << ",\n" << indent << '\t';
        else
            out << ", ";
        out << polygon.edgeRefs[i];
    }
    out << "\n";
}

void WriteEdgesAndPolygons(std::ostream& out, const ElementMesh& mesh, const GdlScriptOptions& options,
                           const std::string& surface, const std::string& indent, int32_t transformations) {
    for (const MeshEdge& e : mesh.edges)
        out << indent << "EDGE " << e.v1 + 1 << ", " << e.v2 + 1 << ", -1, -1, " << e.status << "\n";
    const std::string defaultSurface = GdlLineText(surface);
    if (!options.surfaces.empty()) {
        for (const GdlSurface& s : options.surfaces) {
            bool first = true;
            for (const MeshPolygon& p : mesh.polygons) {
                if (p.edgeRefs.empty() || p.material != s.surfaceIndex)
                    continue;
                if (first)
                    WriteMaterialSwitch(out, options, s, indent);
                first = false;
                WritePgon(out, p, indent);
            }
        }
        bool first = true;
        for (const MeshPolygon& p : mesh.polygons) {
            const bool listed = std::any_of(options.surfaces.begin(), options.surfaces.end(),
                                            [&](const GdlSurface& s) { return s.surfaceIndex == p.material; });
            if (p.edgeRefs.empty() || listed)
                continue;
            if (first && !defaultSurface.empty())
                out << indent << "MATERIAL " << defaultSurface << "\n";
            first = false;
            WritePgon(out, p, indent);
        }
    } else {
        if (!defaultSurface.empty())
            out << indent << "MATERIAL " << defaultSurface << "\n";
        for (const MeshPolygon& p : mesh.polygons)
            if (!p.edgeRefs.empty())
                WritePgon(out, p, indent);
    }
    out << indent << "BODY -1\n";
    for (int32_t i = 0; i < transformations; ++i)
        out << indent << "DEL 1\n";
}

} // namespace

void WriteCommentLines(std::ostream& out, const std::string& text, const std::string& indent) {
    if (text.empty())
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out << indent << "! " << GdlLineText(std::string_view(text).substr(start, end - start)) << "\n";
        start = end + 1;
    }
}

void AppendNoGeometryComment(std::ostream& out) {
    out << "! Nenhuma geometria foi extraida do elemento de origem.\n";
}

void WriteEmbeddedSurfaces(std::ostream& out, const GdlScriptOptions& options, bool textured) {
    if (!options.embedSurfaces || options.surfaces.empty())
        return;
    out << "! ---- superficies embutidas no proprio objeto ----\n";
    for (const GdlSurface& s : options.surfaces) {
        if (s.embeddedName.empty())
            continue;
        const std::string name = GdlQuotedName(s.embeddedName);
        const int32_t type =
            (s.materialType >= 2 && s.materialType <= 7) ? s.materialType : (s.transparency > 0.05 ? 5 : 2);
        const std::string colour = FormatGdlNumber(s.red / 255.0) + ", " + FormatGdlNumber(s.green / 255.0) + ", " +
                                   FormatGdlNumber(s.blue / 255.0);
        if (s.texturePicture > 0) {
            const std::string tex = name + "_tex";
            const double width = textured ? 1.0 : (s.textureWidth > 0 ? s.textureWidth : 1.0);
            const double height = textured ? 1.0 : (s.textureHeight > 0 ? s.textureHeight : 1.0);
            out << "DEFINE TEXTURE " << Q << tex << Q << " " << s.texturePicture << ", " << FormatGdlNumber(width)
                << ", " << FormatGdlNumber(height) << ", " << s.textureMask << ", " << FormatGdlNumber(s.textureAngle)
                << "\n";
            out << "DEFINE MATERIAL " << Q << name << Q << " " << type + 20 << ", " << colour << ", 0, "
                << std::max(1, s.fillPen) << ", IND (TEXTURE, " << Q << tex << Q << ")\n";
        } else {
            out << "DEFINE MATERIAL " << Q << name << Q << " " << type << ", " << colour << "\n";
        }
    }
    out << "\n";
}

void WriteBody(std::ostream& out, const ElementMesh& mesh, const GdlScriptOptions& options,
               const std::string& surfaceExpression, const std::string& indent, const BodyPlacement& placement) {
    int32_t transformations = placement.transformations;
    if (options.scaleWithSize) {
        WriteScaleLine(out, options, indent);
        ++transformations;
    }
    out << indent << "BASE\n";
    const Point3D& o = placement.origin;
    if (options.useTextures && HasTexturedPolygons(mesh)) {
        const TeveMesh teve = BuildTeveMesh(mesh);
        for (size_t i = 0; i < teve.mesh.points.size(); ++i) {
            const Point3D& p = teve.mesh.points[i];
            out << indent << "TEVE " << FormatGdlNumber(p.x - o.x) << ", " << FormatGdlNumber(p.y - o.y) << ", "
                << FormatGdlNumber(p.z - o.z) << ", " << FormatGdlNumber(teve.uv[i].first) << ", "
                << FormatGdlNumber(teve.uv[i].second) << "\n";
        }
        WriteEdgesAndPolygons(out, teve.mesh, options, surfaceExpression, indent, transformations);
        return;
    }
    for (const Point3D& p : mesh.points)
        out << indent << "VERT " << FormatGdlNumber(p.x - o.x) << ", " << FormatGdlNumber(p.y - o.y) << ", "
            << FormatGdlNumber(p.z - o.z) << "\n";
    WriteEdgesAndPolygons(out, mesh, options, surfaceExpression, indent, transformations);
}

std::string BuildBody3DScript(const ElementMesh& mesh, const GdlScriptOptions& options) {
    std::ostringstream out;
    WriteCommentLines(out, options.header, "");
    if (!options.header.empty())
        out << "\n";
    if (!mesh.points.empty() && !mesh.polygons.empty()) {
        WriteEmbeddedSurfaces(out, options, options.useTextures && HasTexturedPolygons(mesh));
        out << "MODEL SOLID\n";
        WriteBody(out, mesh, options, options.defaultSurface, "", {});
    } else {
        AppendNoGeometryComment(out);
    }
    return out.str();
}

std::string BuildSolidOperatorBlock(const ElementMesh& mesh, const GdlScriptOptions& options) {
    if (mesh.points.empty() || mesh.polygons.empty())
        return {};
    std::ostringstream out;
    out << kSolidOperatorStartMarker << "\n"
        << "! Quando o Archicad pede a forma deste objeto como OPERADOR de uma Operacao de Solidos "
           "(GLOB_SEO_TOOL_MODE), o script devolve o corpo da Laje e termina aqui; fora disso este trecho nao gera "
           "nada. O parametro seoSplit desliga.\n"
        << "IF GLOB_SEO_TOOL_MODE <> 0 AND " << SeoSplitParameterName() << " THEN\n"
        << "\tMODEL SOLID\n";
    WriteBody(out, mesh, options, "", "\t", {});
    out << "\tEND\n"
        << "ENDIF\n"
        << kSolidOperatorEndMarker << "\n";
    return out.str();
}

} // namespace Kandelor::Archicad
