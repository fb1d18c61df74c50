/*
 * Builds an Archicad library part for a luminaire from an imported mesh.
 * BuildSketchUpLuminairePart first gets one GDL surface per distinct material from
 * SketchUpSurfaceParameters, which also queues any texture files as embedded pictures.
 * WriteLuminaireViewImages then renders a view from below into a temporary PNG, adds it as one
 * more picture and may replace the plan outlines with contours traced from the image's alpha.
 * Last, the 3D and 2D scripts, parameters and photometric contract are put together, the part is
 * created and the temporary view file is deleted. Picture ids are 1-based positions in the shared
 * pictures array, given as each picture is pushed.
 */
#include "LightSources/SketchUpLuminairePart.hpp"

#include "AddOn/Log.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/GeneratedBlocks.hpp"
#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/OrthographicView.hpp"
#include "LibraryParts/OutlineContours.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LightSources/SketchUpSurfaces.hpp"
#include "Photometry/ContractWriter.hpp"

#include "api/Attributes.hpp"
#include "api/Folders.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Kandelor::Commands {

namespace {

// Used for both the mesh outline and the alpha contours, so the two coverages compared in
// WriteLuminaireViewImages are traced with the same settings.
constexpr Archicad::ContourOptions PlanContourOptions{600, 0.75};

// Rounds half up for the non-negative percentages it is given: 37.5 gives 38.
int Round(double value) {
    return static_cast<int>(std::trunc(value + 0.5));
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Turns a 0-100 value into 0-1, clamped: 150 gives 1, -5 gives 0.
double Percent(double value) {
    return std::max(0.0, std::min(1.0, value / 100.0));
}

} // namespace

std::int32_t SolidFillIndex() {
    const std::int32_t index = Archicad::SolidFillIndex();
    return index > 0 ? index : 1;
}

// Walks the polygons in order and, for each new material index, appends one GdlSurface and one
// surface parameter, so surfaces and parameters stay in step one for one. Fields missing from the
// host attribute take the fallback given with each read.
void SketchUpSurfaceParameters(const LuminairePartMesh& mesh, std::vector<Archicad::GdlSurface>& surfaces,
                               GS::Array<Archicad::SurfaceParameter>& parameters,
                               GS::Array<Archicad::EmbeddedPicture>& pictures) {
    std::vector<std::int32_t> seen;
    for (const auto& polygon : mesh.mesh.polygons) {
        // A material of -1 gives no surface, and a repeated index is skipped, so each material
        // yields exactly one surface.
        if (polygon.material == -1 || std::find(seen.begin(), seen.end(), polygon.material) != seen.end())
            continue;
        seen.push_back(polygon.material);
        // k counts the surfaces so far from 1: materials 7, 3, 7 give mat1 for 7 and mat2 for 3.
        const int k = static_cast<int>(seen.size());
        Archicad::GdlSurface surface;
        surface.surfaceIndex = polygon.material;
        surface.expression = "mat" + std::to_string(k);
        surface.embeddedName = "tsrMat" + std::to_string(k);
        std::string name;
        API_Attribute attribute;
        attribute.header.typeID = API_MaterialID;
        attribute.header.index = polygon.material;
        // When the attribute cannot be read the surface keeps its defaults and name stays empty,
        // so the description becomes "Superficie k".
        if (HostGetAttribute(&attribute) == NoError) {
            const Host::Value& f = attribute.fields;
            surface.materialType = static_cast<std::int32_t>(f["materialType"].AsInt(0));
            // Reads the three components of a colour array, each falling back on its own; the
            // surface colour falls back to 200/255 per component.
            auto bytes = [&f](const char* key, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, double fallback) {
                const Host::Value& c = f[key];
                r = Archicad::UnitToColourByte(c.At(0).AsNumber(fallback));
                g = Archicad::UnitToColourByte(c.At(1).AsNumber(fallback));
                b = Archicad::UnitToColourByte(c.At(2).AsNumber(fallback));
            };
            bytes("surfaceRGB", surface.red, surface.green, surface.blue, 200.0 / 255.0);
            bytes("specularRGB", surface.specularRed, surface.specularGreen, surface.specularBlue, 0.0);
            bytes("emissionRGB", surface.emissionRed, surface.emissionGreen, surface.emissionBlue, 0.0);
            // The host gives these on a 0-100 scale; Percent brings them to 0-1.
            surface.ambient = Percent(f["ambient"].AsNumber(100));
            surface.diffuse = Percent(f["diffuse"].AsNumber(100));
            surface.specular = Percent(f["specular"].AsNumber(0));
            surface.transparency = Percent(f["transparency"].AsNumber(0));
            surface.shininess = Percent(f["shininess"].AsNumber(0));
            surface.transparencyAttenuation = Percent(f["transpAttenuation"].AsNumber(0));
            surface.emissionAttenuation = Percent(f["emissionAttenuation"].AsNumber(0));
            surface.fillIndex = static_cast<std::int32_t>(f["fillIndex"].AsInt(1));
            surface.fillPen = static_cast<std::int32_t>(f["fillPen"].AsInt(1));
            name = attribute.header.name;
            const Host::Value& texture = f["texture"];
            const std::string file = texture["file"].AsString();
            // A texture is embedded only when it is an object, names a file and is not flagged as
            // missing.
            if (texture.IsObject() && !file.empty() && !f["textureMissing"].AsBool(false)) {
                pictures.Push(Archicad::EmbeddedPicture{IO::Location(std::filesystem::path(file)),
                                                        static_cast<std::uint16_t>(pictures.size() + 1)});
                // The id is the picture's 1-based position; WriteLuminaireViewImages indexes
                // pictures with texturePicture - 1.
                surface.texturePicture = static_cast<std::int32_t>(pictures.size());
                surface.textureWidth = texture["xSize"].AsNumber(1.0);
                surface.textureHeight = texture["ySize"].AsNumber(1.0);
                const std::int64_t status = texture["status"].AsInt(0);
                // Bit value 1 of the mask is what WriteLuminaireViewImages reads as alpha cut; the
                // other status bits add 64, 128 and 256.
                std::int32_t mask = (status & 0x0001) && (status & 0x0008) ? 1 : 0;
                if (status & 0x0200)
                    mask += 64;
                if (status & 0x0400)
                    mask += 128;
                if (status & 0x0800)
                    mask += 256;
                // The rotation is read in radians and stored in degrees.
                surface.textureAngle = texture["rotation"].AsNumber(0.0) * 180.0 / M_PI;
                // When the status gave no alpha cut, the image is loaded and measured, and alpha
                // cut is switched on if MeasureAlpha asks for it.
                if ((mask & 1) == 0) {
                    Archicad::RgbaImage image;
                    if (Archicad::LoadImageFile(std::filesystem::path(file), 256, image) == NoError) {
                        const auto alpha = Archicad::MeasureAlpha(image);
                        if (alpha.useAlphaCut) {
                            mask += 1;
                            Log::Report("recorte por alfa detectado na imagem de " + Quoted(name) + " (" +
                                        std::to_string(Round(alpha.transparentShare * 100)) + "% transparente, " +
                                        std::to_string(Round(alpha.pureAlphaShare * 100)) +
                                        "% nos extremos) - a Superficie nao declarava alfa.");
                        }
                    }
                }
                surface.textureMask = mask;
            }
        }
        Archicad::SurfaceParameter parameter;
        // The parameter carries the same name as the surface expression, matK, so the body
        // script's surface and the parameter agree.
        parameter.name = GS::UniString(("mat" + std::to_string(k)).c_str());
        parameter.description = GS::UniString(
            (name.empty() ? "Superficie " + std::to_string(k) : "Superficie: " + name).c_str(), GS::CC_UTF8);
        parameter.defaultSurface = polygon.material;
        parameters.Push(parameter);
        surfaces.push_back(surface);
    }
    // With no material read, nothing was pushed and the part falls back on the default surface.
    if (surfaces.empty()) {
        Log::Report("nenhuma superficie foi lida da geometria de origem - o objeto ficara com a superficie padrao.");
        return;
    }
    std::string line = std::to_string(surfaces.size()) + " superficie(s) preservada(s), " +
                       std::to_string(pictures.size()) + " textura(s) embutida(s) no objeto:";
    for (size_t i = 0; i < parameters.size(); ++i)
        line += (i == 0 ? " " : ", ") + parameters[i].description.ToCStr(GS::CC_UTF8);
    Log::Report(line + ".");
}

// Renders the triangulated mesh from below, with the textures of the surfaces, and embeds the
// image as the plan picture. Returns true only when the picture was appended and plan updated;
// every earlier failure returns false with pictures and plan untouched, and a failed write deletes
// its file.
bool WriteLuminaireViewImages(const LuminairePartMesh& mesh, const std::vector<Archicad::GdlSurface>& surfaces,
                              GS::Array<Archicad::EmbeddedPicture>& pictures, Archicad::PlanRepresentation& plan) {
    const Archicad::TriangleMesh triangles = Archicad::TriangulateElementMesh(mesh.mesh);
    const Archicad::Box3D box = Archicad::MeshBounds(triangles);
    Archicad::OrthographicViewOptions options;
    options.maxSize = 1024;
    options.supersampling = 2;
    options.materialColours = Archicad::MeshSurfaceColours(triangles);
    options.defaultColour = {170, 170, 170};
    options.bottomView = true;
    int textures = 0;
    for (const auto& s : surfaces) {
        // A surface whose picture id lies outside pictures, or whose file does not load, gets no
        // entry in options.textures.
        if (s.texturePicture < 1 || static_cast<size_t>(s.texturePicture) > pictures.size())
            continue;
        std::filesystem::path file;
        Archicad::SurfaceTexture texture;
        if (pictures[static_cast<size_t>(s.texturePicture - 1)].file.ToPath(&file) != NoError ||
            Archicad::LoadImageFile(file, 1024, texture.image) != NoError)
            continue;
        // A zero or negative texture size falls back to 1.0.
        texture.sizeU = s.textureWidth > 0 ? s.textureWidth : 1.0;
        texture.sizeV = s.textureHeight > 0 ? s.textureHeight : 1.0;
        texture.alphaCut = (s.textureMask & 1) != 0;
        // Keyed by the surface's material index.
        options.textures[s.surfaceIndex] = std::move(texture);
        ++textures;
    }
    const Archicad::RgbaImage image = Archicad::RenderOrthographicView(triangles, box, options);
    // Nothing visible from below: the plan keeps only its vector outlines.
    if (!Archicad::ImageUsable(image)) {
        Log::Report("vista inferior: nada visivel de baixo - o objeto fica so com a representacao vetorial.");
        return false;
    }
    IO::Location folder;
    if (HostGetSpecialFolder(7, &folder) != NoError)
        return false;
    folder.AppendToLocal(GS::UniString("Solvane Vista"));
    std::filesystem::path folderPath;
    if (folder.ToPath(&folderPath) != NoError)
        return false;
    std::error_code ec;
    // An error here is not checked on its own; if the folder is missing, mkstemps fails below and
    // that is reported.
    std::filesystem::create_directories(folderPath, ec);
    // A file of this import's own, created exclusively: two imports at once never embed each other's view.
    std::string name = (folderPath / "vista_inferior_XXXXXX.png").string();
    // mkstemps replaces the six X with unique characters and keeps the last 4 characters, ".png";
    // the descriptor is closed at once and the empty file is then overwritten by WritePngFile.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        Log::Report("vista inferior: nao foi possivel criar o arquivo da imagem - o objeto fica so com a "
                    "representacao vetorial.");
        return false;
    }
    ::close(fd);
    const std::filesystem::path file = name;
    if (const GSErrCode err = Archicad::WritePngFile(image, file); err != NoError) {
        Log::CheckApiError("gravacao da imagem da vista superior", err);
        std::filesystem::remove(file, ec);
        return false;
    }
    pictures.Push(Archicad::EmbeddedPicture{IO::Location(file), static_cast<std::uint16_t>(pictures.size() + 1)});
    // The picture id is its 1-based position, just after the push.
    plan.pictureId = static_cast<std::int32_t>(pictures.size());
    plan.bottomView = true;
    // Anchored at (-maxX, minY) with the box's width and height: for x from -0.3 to 0.5 this is
    // -0.5 with width 0.8.
    plan.pictureX = -box.maxX;
    plan.pictureY = box.minY;
    plan.pictureWidth = box.maxX - box.minX;
    plan.pictureHeight = box.maxY - box.minY;
    plan.pictureFollowsAB = false;

    const auto contours = Archicad::ImageAlphaContours(image, box, true, PlanContourOptions);
    const double contourCoverage = Archicad::CoverageRatio(contours, box);
    const double outlineCoverage = Archicad::CoverageRatio(plan.outlines, box);
    // Alpha contours replace the mesh outline when they cover more than 20% of what it covers, and
    // are flagged only below 95%. With outline coverage 0.8: contours at 0.5 replace it and are
    // flagged (0.5 < 0.76), 0.78 replace it silently, 0.1 are discarded.
    if (!contours.empty() && contourCoverage > 0.2 * outlineCoverage) {
        plan.outlines = contours;
        if (contourCoverage < 0.95 * outlineCoverage) {
            plan.outlineFromAlpha = true;
            Log::Report(
                "contorno em planta recortado pelo alfa da textura: " + std::to_string(Round(contourCoverage * 100)) +
                "% do retangulo, contra " + std::to_string(Round(outlineCoverage * 100)) +
                "% da malha - o preenchimento segue a imagem, nao o contorno da geometria.");
        }
    } else if (outlineCoverage > 0) {
        Log::Report("contorno pelo alfa descartado (" + std::to_string(Round(contourCoverage * 100)) +
                    "% do retangulo, contra " + std::to_string(Round(outlineCoverage * 100)) +
                    "% da malha) - mantido o contorno da geometria.");
    }
    Log::Report("vista inferior: imagem de " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " px com " + std::to_string(textures) +
                " textura(s), embutida no objeto. Representacao em planta: \"Vetorial\", \"Imagem\" ou \"Imagem + "
                "contorno\", no proprio objeto ou pela OVM (aba \"Tessaro\", se o Tessaro estiver instalado).");
    return true;
}

// A, B and ZZYZX are the extents of the mesh box. Surfaces are built before the view, which needs
// them and appends to the same pictures; plan outlines come from the mesh before the view, which
// compares the alpha contours against them.
GSErrCode BuildSketchUpLuminairePart(const LuminairePartMesh& mesh, const std::string& description,
                                     const Photometry::IesPhotometry& photometry,
                                     const Photometry::LuminaireSettings& settings, const GS::UniString& partName,
                                     std::int32_t& partIndex) {
    const double a = mesh.box.maxX - mesh.box.minX;
    const double b = mesh.box.maxY - mesh.box.minY;
    const double zzyzx = mesh.box.maxZ - mesh.box.minZ;
    Archicad::GdlScriptOptions options;
    options.header = description;
    options.defaultSurface = "mat";
    options.referenceA = a;
    options.referenceB = b;
    options.referenceZZYZX = zzyzx;
    Archicad::LibraryPartDefinition definition;
    SketchUpSurfaceParameters(mesh, options.surfaces, definition.surfaces, definition.pictures);
    options.embedSurfaces = true;
    options.scaleWithSize = false;
    options.useTextures = true;

    Archicad::PlanRepresentation plan;
    plan.bottomView = true;
    plan.showAxis = true;
    plan.outlines = Archicad::PlanOutlineFromMesh(mesh.mesh, PlanContourOptions);
    const bool pictured = WriteLuminaireViewImages(mesh, options.surfaces, definition.pictures, plan);

    definition.libraryType = 5;
    definition.parentId = 118;
    definition.name = partName;
    definition.description = description;
    definition.script3D = Archicad::WithGenerated3DBlock(Archicad::BuildBody3DScript(mesh.mesh, options));
    // A copy, so the caller's settings keep their own symbol fill.
    Photometry::LuminaireSettings contractSettings = settings;
    contractSettings.symbolFill = SolidFillIndex();
    definition.parameters = Photometry::WriteContractParameters(photometry, contractSettings);
    definition.script2D = Archicad::WithGenerated2DBlock(Archicad::BuildPlan2DScript(plan));
    definition.a = a;
    definition.b = b;
    definition.zzyzx = zzyzx;
    definition.addOverrideSurfaces = true;
    // A symbol fill only makes sense when there is an outline to fill.
    definition.addSymbolFill = !plan.outlines.empty();
    definition.symbolFill = SolidFillIndex();
    // The plan representation parameter and its parameter script are added only when a view
    // picture was embedded.
    definition.addPlanRepresentation = pictured;
    definition.addOperatorSwitch = false;
    definition.addShowAxis = false;
    definition.parameterScript = Archicad::BuildParameterScript(
        "", Archicad::StandardParametersToHide(), pictured ? Archicad::BuildSymRepParameterScript() : std::string());
    const GSErrCode created = Archicad::CreateLibraryPart(definition, partIndex);
    // The view is embedded in the part (or the part was not written): its file is no longer needed.
    if (pictured && plan.pictureId >= 1 && static_cast<size_t>(plan.pictureId) <= definition.pictures.size()) {
        std::filesystem::path view;
        std::error_code ec;
        if (definition.pictures[static_cast<size_t>(plan.pictureId - 1)].file.ToPath(&view) == NoError)
            std::filesystem::remove(view, ec);
    }
    return created;
}

} // namespace Kandelor::Commands
