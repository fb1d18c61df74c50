/*
 * Carries out `view`: Parse fills ViewOptions, the project is opened, and a Render::Request is
 * built and written to the --out file. The request starts at the project's current storey. The
 * single target chosen (storey, database, worksheet or saved view) then overrides it. Layers are
 * settled last, after the saved view, because a view may supply the combination name. Every
 * failure prints one line and returns ExitInput.
 */
#include "app/ViewCommand.hpp"

#include "app/CommandLine.hpp"
#include "app/InterruptedSave.hpp"
#include "app/Runner.hpp"

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "render/Render.hpp"

#include <iostream>
#include <optional>

namespace App {

namespace {

struct ViewOptions {
    std::filesystem::path project;
    std::optional<std::int16_t> storey;
    std::optional<std::string> database, worksheet, combination, view;
    bool model3D = false;
    std::filesystem::path out;
};

// The first word is the project path. Each of --storey, --database, --worksheet, --view and --3d
// adds one target, so "--storey 1 --storey 2" counts as 2 and is refused. --combination and --out
// add none.
bool Parse(const std::vector<std::string>& args, ViewOptions& o, std::string& error) {
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        error = "falta o arquivo do projeto depois de view";
        return false;
    }
    o.project = args[0];
    int targets = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return OptionValue(args, i, out, error); };
        std::string v;
        if (a == "--storey") {
            if (!value(v))
                return false;
            std::int16_t n = 0;
            if (!ParseInt(v, n)) {
                error = "pavimento inválido: " + v;
                return false;
            }
            o.storey = n;
            ++targets;
        } else if (a == "--database") {
            if (!value(v))
                return false;
            o.database = v;
            ++targets;
        } else if (a == "--worksheet") {
            if (!value(v))
                return false;
            o.worksheet = v;
            ++targets;
        } else if (a == "--view") {
            if (!value(v))
                return false;
            o.view = v;
            ++targets;
        } else if (a == "--3d") {
            o.model3D = true;
            ++targets;
        } else if (a == "--combination") {
            if (!value(v))
                return false;
            o.combination = v;
        } else if (a == "--out") {
            if (!value(v))
                return false;
            o.out = v;
        } else {
            error = "opção desconhecida para view: " + a;
            return false;
        }
    }
    if (targets > 1) {
        error = "use só um de --storey, --database, --worksheet, --3d e --view";
        return false;
    }
    if (o.out.empty()) {
        error = "view precisa de --out ARQUIVO.png, .svg ou .pdf";
        return false;
    }
    // Checking the format here lets ViewCommand dereference FormatForPath(o.out) later without a
    // check.
    if (!Host::Render::FormatForPath(o.out)) {
        error = "formato de saída desconhecido: " + o.out.string() + " (use .png, .svg ou .pdf)";
        return false;
    }
    return true;
}

} // namespace

// The storey is always overwritten by the view's floor. The scale is taken only when the view
// keeps one and it is positive. Layers apply only when the view saves them and no combination was
// given. A named combination goes back through `combination`; otherwise each key of layerStats is
// read with atoi (a non-numeric key becomes 0), with elements 0 and 1 of its value.
void ApplySavedView(const Host::ViewRecord& view, Host::Render::Request& request,
                    std::optional<std::string>& combination) {
    request.model3D = view.windowType == APIWind_3DModelID;
    request.storey = view.floorNum;
    if (view.saveDScale && view.drawingScale > 0)
        request.scale = view.drawingScale;
    if (view.saveLaySet && !combination) {
        if (!view.layerCombination.empty()) {
            combination = view.layerCombination;
        } else if (view.layerStats.IsObject()) {
            GS::HashTable<API_AttributeIndex, API_LayerStat> table;
            for (const auto& [key, stat] : view.layerStats.AsObject())
                table[API_AttributeIndex(std::atoi(key.c_str()))] = {std::int16_t(stat.At(0).AsInt()),
                                                                     std::int32_t(stat.At(1).AsInt())};
            request.layerStates = table;
        }
    }
}

int ViewCommand(const std::vector<std::string>& args) {
    ViewOptions o;
    std::string error;
    if (!Parse(args, o, error)) {
        Complain(error + " (veja solvane --help)");
        return ExitUsage;
    }
    if (!SetRightInterruptedSave(o.project))
        return ExitInput;
    if (!Host::ProjectFile::Open(o.project, error)) {
        Complain(error);
        return ExitInput;
    }
    const Host::Project& project = Host::TheProject();
    Host::Render::Request request;
    // --3d is copied here; the --view branch below may still change it.
    request.storey = project.currentStorey;
    request.model3D = o.model3D;
    if (o.storey) {
        if (Host::FindStorey(*o.storey) == nullptr) {
            Complain("não há pavimento " + std::to_string(*o.storey) + " no projeto");
            return ExitInput;
        }
        request.storey = *o.storey;
    }
    if (o.database) {
        request.database = Host::Render::FindDatabaseByName(*o.database);
        // A database of 0 means no match.
        if (request.database == 0) {
            Complain("não há corte, elevação ou folha de trabalho chamada \"" + *o.database + "\" no projeto");
            return ExitInput;
        }
    }
    if (o.worksheet) {
        // This also sets request.database, which cannot clash with --database because Parse allows
        // only one target.
        request.database = Host::Render::FindWorksheetByReference(*o.worksheet);
        if (request.database == 0) {
            Complain("não há folha de trabalho com a referência \"" + *o.worksheet + "\" no projeto");
            return ExitInput;
        }
    }
    std::optional<std::string> combination = o.combination;
    if (o.view) {
        const Host::ViewRecord* found = nullptr;
        // With two views of the same name, the later one in the list wins.
        for (const auto& v : project.views)
            if (v.name == *o.view)
                found = &v;
        if (found == nullptr) {
            Complain("não há vista chamada \"" + *o.view + "\" no mapa de vistas");
            return ExitInput;
        }
        ApplySavedView(*found, request, combination);
    }
    // The name here comes from --combination or from the saved view. An unknown name leaves
    // layerStates empty and ends the command.
    if (combination) {
        request.layerStates = Host::Render::CombinationLayerStates(*combination);
        if (!request.layerStates) {
            Complain("não há combinação de camadas chamada \"" + *combination + "\" no projeto");
            return ExitInput;
        }
    }
    if (!Host::Render::RenderToFile(request, o.out, *Host::Render::FormatForPath(o.out), error)) {
        Complain("não foi possível gravar " + o.out.string() + ": " + error);
        return ExitInput;
    }
    // On success the only output on standard output is the written path.
    std::cout << o.out.string() << std::endl;
    return ExitOk;
}

} // namespace App
