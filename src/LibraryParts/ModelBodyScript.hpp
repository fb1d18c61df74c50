#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct GdlSurface {
    int32_t surfaceIndex = 0;
    std::string expression;
    std::string embeddedName;
    int32_t materialType = 0;
    uint8_t red = 200;
    uint8_t green = 200;
    uint8_t blue = 200;
    double ambient = 1.0;
    double diffuse = 1.0;
    double specular = 0.0;
    double transparency = 0.0;
    double shininess = 0.0;
    double transparencyAttenuation = 0.0;
    uint8_t specularRed = 0;
    uint8_t specularGreen = 0;
    uint8_t specularBlue = 0;
    uint8_t emissionRed = 0;
    uint8_t emissionGreen = 0;
    uint8_t emissionBlue = 0;
    double emissionAttenuation = 0.0;
    int32_t fillIndex = 1;
    int32_t fillPen = 1;
    int32_t texturePicture = 0;
    double textureWidth = 0.0;
    double textureHeight = 0.0;
    int32_t textureMask = 0;
    double textureAngle = 0.0; // degrees
};

struct GdlScriptOptions {
    std::string header;
    std::string defaultSurface;
    std::vector<GdlSurface> surfaces;
    bool embedSurfaces = false;
    double referenceA = 0.0;
    double referenceB = 0.0;
    double referenceZZYZX = 0.0;
    bool scaleWithSize = false;
    bool useTextures = false;
};

struct BodyPlacement {
    int32_t transformations = 0;
    Point3D origin;
};

std::string BuildBody3DScript(const ElementMesh& mesh, const GdlScriptOptions& options);
std::string BuildSolidOperatorBlock(const ElementMesh& mesh, const GdlScriptOptions& options);
void WriteBody(std::ostream& out, const ElementMesh& mesh, const GdlScriptOptions& options,
               const std::string& surfaceExpression, const std::string& indent, const BodyPlacement& placement);
void WriteEmbeddedSurfaces(std::ostream& out, const GdlScriptOptions& options, bool textured);
void WriteCommentLines(std::ostream& out, const std::string& text, const std::string& indent);
void AppendNoGeometryComment(std::ostream& out);

} // namespace Kandelor::Archicad
