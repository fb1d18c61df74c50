/*
 * Imports a 3D model file as a luminaire. The command reads the model, asks for units where the
 * format lacks them, and copies the model's textures into the add-on library. In one undoable step
 * it then creates the project surfaces and welds the mesh, and CreateSketchUpLuminairePart reduces
 * it, takes an IES file and its placement, writes the library part and arms the lamp tool.
 * EffectsOutsideTheStep records the library state before anything changes and restores it unless
 * the step succeeds. RemovedAtEnd deletes the temporary texture folder on every exit.
 */
#include "LightSources/ImportFromModel.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartTool.hpp"
#include "LibraryParts/TriangleMesh.hpp"
#include "LightSources/AddIesDialog.hpp"
#include "LightSources/IesFileChoice.hpp"
#include "LightSources/ModelUnits.hpp"
#include "LightSources/ModelUnitsDialog.hpp"
#include "LightSources/OptimizeDialog.hpp"
#include "LightSources/SketchUpLuminairePart.hpp"
#include "LightSources/SketchUpReader.hpp"
#include "LightSources/SketchUpSurfaces.hpp"
#include "Photometry/IesPhotometry.hpp"

#include "api/DG.hpp"
#include "api/ElementFields.hpp"
#include "api/FileTypes.hpp"
#include "api/Library.hpp"
#include "api/LibraryParts.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

namespace Kandelor::Commands {

namespace {

std::string Utf8(const GS::UniString& text) {
    return text.ToCStr(GS::CC_UTF8);
}

// A flat extent becomes 1, so a panel of height 0 still arms the tool with a non-zero size.
double PositiveOrOne(double value) {
    return value > 1e-9 ? value : 1.0;
}

// The part's width and depth go to the tool directly, and its height goes through the ZZYZX
// parameter.
GSErrCode ArmLampTool(std::int32_t partIndex, const Archicad::Box3D& box) {
    return Archicad::ArmToolWithPart(API_LampID, partIndex, PositiveOrOne(box.maxX - box.minX),
                                     PositiveOrOne(box.maxY - box.minY), [&](API_AddParType** parameters) {
                                         SetRealParameter(parameters, Archicad::CountAddPars(parameters), "ZZYZX",
                                                          PositiveOrOne(box.maxZ - box.minZ));
                                     });
}

// One summary line for the report. Each optional clause appears only when its count is non-zero,
// and materials are counted as transparent at transparency 1 or more.
std::string MaterialLine(const Archicad::SketchUpModel& model, const Archicad::SurfaceCounts& counts) {
    std::string line = std::to_string(model.materials.size()) +
                       " material(is) do SketchUp: " + std::to_string(counts.created) + " superficie(s) criada(s), " +
                       std::to_string(counts.updated) + " atualizada(s)";
    if (counts.failed != 0)
        line += "; " + std::to_string(counts.failed) + " superficie(s) que nao puderam ser criadas ou atualizadas";
    if (model.facesWithoutOwnMaterial != 0)
        line += "; " + std::to_string(model.facesWithoutOwnMaterial) +
                " face(s) sem material propria (herdam do grupo/componente, ou saem brancas: \"Padrao SketchUp\")";
    if (model.measuredTextures != 0)
        line += "; " + std::to_string(model.measuredTextures) + " textura(s) com o tamanho medido nas faces";
    if (counts.texturesNotLoaded != 0)
        line += "; " + std::to_string(counts.texturesNotLoaded) + " textura(s) que o Archicad NAO conseguiu carregar";
    std::uint64_t transparent = 0, alpha = 0;
    for (const auto& m : model.materials) {
        transparent += m.transparency >= 1 ? 1 : 0;
        alpha += m.alphaChannel ? 1 : 0;
    }
    if (transparent != 0 || alpha != 0)
        line += "; " + std::to_string(transparent) + " com transparencia, " + std::to_string(alpha) +
                " textura(s) com canal alfa";
    return line + ".";
}

// The number of different material indices over all triangles of the mesh.
std::uint64_t DistinctMaterials(const Archicad::TriangleMesh& mesh) {
    std::set<std::int32_t> distinct;
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        distinct.insert(Archicad::TriangleMaterial(mesh, t));
    return distinct.size();
}

// Moved so that the plan centre of its box is at x = y = 0 and its lowest point at z = 0.
Archicad::TriangleMesh Centred(Archicad::TriangleMesh mesh) {
    if (mesh.vertices.empty())
        return mesh;
    const Archicad::Box3D box = Archicad::MeshBounds(mesh);
    // Valid texture frames move by the same offset, so textures stay fixed on the moved geometry.
    const Archicad::Point3D offset{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, box.minZ};
    for (auto& p : mesh.vertices)
        p = {p.x - offset.x, p.y - offset.y, p.z - offset.z};
    for (auto& f : mesh.frames)
        if (f.valid)
            f.origin = {f.origin.x - offset.x, f.origin.y - offset.y, f.origin.z - offset.z};
    return mesh;
}

// A private folder of this import's own for the model's images, so that two imports at once never mix them; the
// alert to show, or empty.
std::string MakeTextureFolder(std::filesystem::path& folder) {
    IO::Location temporary;
    std::filesystem::path base;
    // HostGetSpecialFolder is called with 7, and the folder it returns is used as the base for the
    // texture folder.
    if (HostGetSpecialFolder(7, &temporary) != NoError || temporary.ToPath(&base) != NoError)
        return "nao foi possivel localizar a pasta temporaria para as texturas.";
    std::string pattern = (base / "Solvane Texturas.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory, so pattern then holds its
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        return "nao foi possivel criar a pasta temporaria para as texturas.";
    folder = pattern;
    return {};
}

// What the import changes outside its undoable step: the project's library list, the add-on's library folder and
// the textures copied into it. They stay only with the surfaces made for them (the step kept); any other end of the
// import, an exception included, gives them back as they were found.
struct EffectsOutsideTheStep {
    // noted is set only when Note read all three facts. The destructor restores nothing else
    // without it, and the defaults of listed and folderExisted also ask for no change.
    bool noted = false;
    GS::Array<API_LibraryInfo> libraries;
    bool listed = true;
    std::filesystem::path folder;
    bool folderExisted = true;
    Archicad::CopiedTextures textures;
    bool kept = false;

    // Must run before EnsureAddOnLibraryLoaded, so that it sees the library list and folder as
    // they were before the import. symlink_status counts a link at the folder's path as existing.
    void Note() {
        IO::Location library;
        if (Archicad::AddOnLibraryFolder(library) != NoError || library.ToPath(&folder) != NoError ||
            HostGetLibraries(&libraries, nullptr) != NoError)
            return;
        listed = std::any_of(libraries.begin(), libraries.end(),
                             [&](const API_LibraryInfo& entry) { return entry.location == library; });
        std::error_code failure;
        folderExisted = std::filesystem::exists(std::filesystem::symlink_status(folder, failure));
        noted = true;
    }
    // The copied textures are handled in every case. The library list and folder are restored only
    // when kept is false and Note succeeded.
    ~EffectsOutsideTheStep() {
        if (kept) {
            Archicad::KeepCopiedTextures(textures);
            return;
        }
        Archicad::TakeBackCopiedTextures(textures);
        if (!noted)
            return;
        // The whole list read by Note is set back only when the add-on folder was not in it.
        if (!listed)
            HostSetLibraries(libraries);
        std::error_code failure;
        if (!folderExisted)
            std::filesystem::remove(folder, failure); // only when empty
    }
};

struct RemovedAtEnd {
    std::filesystem::path folder;
    // Errors are ignored, and an empty path, left when no folder was made, removes nothing.
    ~RemovedAtEnd() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

// Formats without a unit are asked for it (and OBJ and STL for their up axis) before the reduction; false when
// the user cancels.
bool ChooseModelUnits(const IO::Location& file, Archicad::TriangleMesh& mesh, Archicad::SketchUpModel& model) {
    GS::UniString name;
    file.GetLastLocalName(&name);
    const std::string fileName = Utf8(name);
    const Archicad::ModelFormatRules rules = Archicad::RulesForModelFile(fileName);
    if (!rules.asksUnit)
        return true;
    const std::string extension = Archicad::ModelFileExtension(fileName);
    ModelUnitsDialog dialog(GS::UniString((fileName + " (" + ModelFormatName(fileName) + ")").c_str(), GS::CC_UTF8),
                            Archicad::MeshBounds(mesh), rules, Archicad::RememberedModelUnits(extension, rules));
    if (!dialog.Invoke())
        return false;
    const Archicad::ModelUnitChoice choice = dialog.Choice();
    Archicad::RememberModelUnits(extension, choice);
    Archicad::ApplyModelUnits(mesh, model, choice);
    const Archicad::Box3D box = Archicad::MeshBounds(mesh);
    std::string line = std::string("unidade do modelo: ") + Archicad::ModelUnitName(choice.unit);
    if (rules.asksAxis)
        line += choice.yUp ? ", Y para cima" : ", Z para cima";
    Log::Report(line + "; luminaria de " +
                BoxSizeText(box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ, 3) + " m.");
    return true;
}

} // namespace

// Like WithoutExtension, but on the UTF-8 text: "lamp.dae" gives "lamp", and ".obj" stays whole.
GS::UniString ModelStem(const GS::UniString& fileName) {
    const std::string name = Utf8(fileName);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return fileName;
    return GS::UniString(name.substr(0, dot).c_str(), GS::CC_UTF8);
}

std::string ModelFormatName(const std::string& fileName) {
    const std::string extension = Archicad::ModelFileExtension(fileName);
    for (const auto& format : ImportModelFormats())
        if (extension == format.extension)
            return format.name;
    // An extension outside the import list reads "SketchUp" for skp and "3D" for anything else.
    return extension == "skp" ? "SketchUp" : "3D";
}

const std::vector<ModelFormat>& ImportModelFormats() {
    // Built once. The order is also the order of the file dialog's filters.
    static const std::vector<ModelFormat> formats{{"COLLADA", "dae"},      {"Wavefront OBJ", "obj"}, {"glTF", "gltf"},
                                                  {"glTF binario", "glb"}, {"3D Studio", "3ds"},     {"STL", "stl"}};
    return formats;
}

// Sets the first parameter whose name matches exactly. Null input, a count below 1 or no match
// leaves the list unchanged.
void SetRealParameter(API_AddParType** parameters, std::int64_t count, const char* name, double value) {
    if (parameters == nullptr || count < 1 || name == nullptr)
        return;
    for (std::int64_t i = 0; i < count; ++i) {
        API_AddParType* p = Archicad::AddParAt(parameters, i);
        if (p != nullptr && std::string(p->name) == name) {
            p->value.real = value;
            return;
        }
    }
}

// Runs the reduction dialog, the IES choice and the placement dialog in turn. A cancel at any of
// them returns NoError with nothing written. The part is then built from the reduced mesh and the
// lamp tool armed with it.
GSErrCode CreateSketchUpLuminairePart(const Archicad::TriangleMesh& weldedMesh, const GS::UniString& sourceName) {
    if (weldedMesh.triangles.empty()) {
        Log::ReportAlert("a geometria de origem nao tem nenhum triangulo.");
        return APIERR_NO3D;
    }
    Archicad::TriangleMesh reduced;
    std::int16_t crease = 30;
    {
        OptimizeDialog dialog(weldedMesh, sourceName, Archicad::MeshSurfaceColours(weldedMesh),
                              Archicad::MeshSurfaceTextures(weldedMesh, 512), 25, 30);
        if (!dialog.Invoke())
            return NoError;
        reduced = dialog.ReducedMesh();
        crease = dialog.CreaseAngle();
    }
    IesFileChoice ies;
    // A file chosen but unreadable or refused (the alert said why) fails the import; only a cancel keeps it.
    if (!ChooseIesFile(ies))
        return ies.fileName.IsEmpty() ? NoError : APIERR_GENERAL;
    PreviewMesh preview;
    preview.mesh = Centred(reduced);
    preview.surfaceColours = Archicad::MeshSurfaceColours(weldedMesh);
    preview.surfaceTextures = Archicad::MeshSurfaceTextures(weldedMesh, 512);
    AddIesDialog dialog(sourceName, ies.fileName, ies.photometry, ies.warnings,
                        DefaultPartName(ModelStem(sourceName), ies.baseName), preview);
    if (!dialog.Invoke())
        return NoError;

    std::uint64_t duplicated = 0;
    LuminairePartMesh part;
    // duplicated receives the count of duplicate edges that BuildElementMesh finds, reported below
    // when non-zero.
    part.mesh = Archicad::BuildElementMesh(reduced, &duplicated);
    Archicad::MarkVisibleEdges(part.mesh, crease, {});
    part.box = Archicad::VertexBounds(part.mesh.points);
    // The part mesh is moved like Centred moves the preview mesh: its plan centre goes to x = y =
    // 0 and its lowest point to z = 0.
    Archicad::TranslateElementMesh(
        part.mesh, {(part.box.minX + part.box.maxX) / 2, (part.box.minY + part.box.maxY) / 2, part.box.minZ});
    const std::string description = "Luminaria gerada pelo Add-On Solvane a partir do modelo " +
                                    ModelFormatName(Utf8(sourceName)) + " \"" + Utf8(sourceName) +
                                    "\" e do arquivo IES \"" + Utf8(ies.fileName) + "\".";
    std::int32_t partIndex = 0;
    // Any error writing the part is returned, so the caller's undoable step rolls back the
    // surfaces.
    if (const GSErrCode err = BuildSketchUpLuminairePart(part, description, dialog.GetPhotometry(),
                                                         dialog.GetSettings(), dialog.GetPartName(), partIndex);
        err != NoError) {
        Log::AlertApiError("criacao da library part da luminaria", err);
        HostShowSessionReport();
        return err;
    }
    const GSErrCode armed = ArmLampTool(partIndex, part.box);
    const double flux = Photometry::TotalLuminousFlux(dialog.GetPhotometry());
    std::ostringstream maintenance;
    // The classic locale prints the factor with a decimal point whatever the user's locale.
    maintenance.imbue(std::locale::classic());
    maintenance << dialog.GetSettings().maintenanceFactor;
    std::string line = "luminaria criada com " + std::to_string(reduced.triangles.size()) + " triangulos (de " +
                       std::to_string(weldedMesh.triangles.size()) + ") e " +
                       (flux < 0 || !std::isfinite(flux) ? std::string("-") : FormatFixed(std::trunc(flux + 0.5), 0)) +
                       " lm (da tabela IES), fator de manutencao " + maintenance.str() + ".";
    if (duplicated != 0)
        line += " " + std::to_string(duplicated) + " aresta(s) duplicada(s) na malha de origem.";
    Log::Report(line);
    // The part is already saved, so a tool that did not arm is reported but still returns NoError.
    if (armed != NoError) {
        Log::CheckApiError("ativacao da ferramenta com a luminaria", armed);
        Log::ReportAlert("A luminaria foi salva na biblioteca Solvane, mas nao ficou ativa na ferramenta. Escolha-a na "
                         "biblioteca da ferramenta Iluminacao para inserir.");
        return NoError;
    }
    Log::Report("a luminaria esta ativa na ferramenta Iluminacao: clique no plano onde quiser inserir.");
    HostShowSessionReport();
    return NoError;
}

void ImportLuminaireFromSketchUp() {
    DG::FileDialog chooser(DG::FileDialog::OpenFile);
    // Each import format's file type is registered when the host lacks it, then used as a dialog
    // filter.
    for (const auto& format : ImportModelFormats()) {
        const FTM::FileType type(format.name, format.extension);
        FTM::TypeID id = FTM::FileTypeManager::SearchForType(type);
        if (id == FTM::UnknownType)
            id = FTM::FileTypeManager("Solvane").AddType(type);
        chooser.AddFilter(id, GS::UniString((std::string(format.name) + " (*." + format.extension + ")").c_str()));
    }
    chooser.SetTitle(GS::UniString("Escolha o modelo 3D da luminaria"));
    if (!chooser.Invoke())
        return;
    const IO::Location file = chooser.GetSelectedFile();

    EffectsOutsideTheStep effects;
    // Noted before EnsureAddOnLibraryLoaded, which is the call that can add the library.
    effects.Note();
    if (Archicad::EnsureAddOnLibraryLoaded() != NoError) {
        Log::ReportAlert("nao foi possivel preparar a pasta de biblioteca do Add-On para receber as texturas.");
        return;
    }
    IO::Location library;
    if (Archicad::AddOnLibraryFolder(library) != NoError) {
        Log::ReportAlert("nao foi possivel localizar a pasta de biblioteca do Add-On.");
        return;
    }
    std::filesystem::path texturesPath;
    if (const std::string alert = MakeTextureFolder(texturesPath); !alert.empty()) {
        Log::ReportAlert(alert);
        return;
    }
    // The images are copied into the library below; the temporary ones go on every path.
    const RemovedAtEnd removeTextures{texturesPath};
    const IO::Location textures(texturesPath);

    Archicad::TriangleMesh mesh;
    Archicad::SketchUpModel model;
    // A read failure shows the reader's own message from model.error.
    if (Archicad::ReadSketchUpModel(file, textures, mesh, model) != NoError) {
        Log::ReportAlert(Utf8(model.error));
        return;
    }
    for (const auto& warning : model.warnings)
        Log::Report(warning);
    if (!ChooseModelUnits(file, mesh, model))
        return;

    std::uint64_t copied = 0;
    const GSErrCode copyError = Archicad::CopySketchUpTextures(model.materials, library, copied, effects.textures);
    if (copyError == NoError && copied > 0) {
        Log::Report(std::to_string(copied) + " textura(s) copiada(s) para a biblioteca do Add-On (Texturas SketchUp).");
    } else if (copyError != NoError) {
        Log::CheckApiError("copia das texturas para a biblioteca do Add-On", copyError);
        for (auto& m : model.materials)
            m.textured = false;
    }

    GS::UniString sourceName;
    file.GetLastLocalName(&sourceName);
    // The surfaces are made for the part: the step stays open until the part is written, so that an import that
    // fails (an IES file refused, a part that cannot be written) takes them back with it and leaves the project as it
    // was. A cancelled one keeps them and their textures, as the user saw them in the previews.
    Archicad::SurfaceCounts counts;
    bool surfacesMade = false;
    GSErrCode partError = NoError;
    // An error returned from the lambda ends the step and takes back the surfaces it made.
    // CreateSketchUpLuminairePart returns NoError on a cancel, so a cancelled import keeps them.
    const GSErrCode stepError = Archicad::CallUndoableStep("Solvane - Superficies do SketchUp", [&] {
        if (const GSErrCode err = Archicad::CreateSketchUpSurfaces(model.materials, mesh, counts); err != NoError)
            return err;
        surfacesMade = true;
        Log::Report(MaterialLine(model, counts));

        const Archicad::TriangleMesh welded = Archicad::WeldTriangleMesh(mesh, 1e-6);
        Log::Report("SketchUp: " + std::to_string(model.faces) + " faces, " + std::to_string(mesh.triangles.size()) +
                    " triangulos, " + std::to_string(mesh.vertices.size()) + " vertices lidos -> " +
                    std::to_string(welded.triangles.size()) + " triangulos, " + std::to_string(welded.vertices.size()) +
                    " vertices apos soldar.");
        Log::Report(std::to_string(DistinctMaterials(welded)) + " superficie(s) distinta(s) na malha soldada.");
        partError = CreateSketchUpLuminairePart(welded, sourceName);
        return partError;
    });
    // Success marks the effects as kept, so the destructor keeps the textures and leaves the
    // library as it now is.
    if (stepError == NoError) {
        effects.kept = true;
        return;
    }
    if (!surfacesMade) {
        // The mesh still carries the model's own material numbers: read as project surfaces they would be wrong.
        Log::CheckApiError("criacao das superficies do SketchUp", stepError);
        Log::ReportAlert("As superficies do modelo nao puderam ser criadas; a importacao foi interrompida e o projeto "
                         "nao foi alterado.");
    } else if (partError != NoError) {
        Log::Report("as superficies do modelo foram desfeitas com a luminaria que nao foi criada; o projeto nao foi "
                    "alterado.");
    } else {
        Log::ReportAlert("A importacao foi interrompida; as superficies do modelo foram desfeitas e o projeto nao foi "
                         "alterado.");
    }
}

} // namespace Kandelor::Commands
