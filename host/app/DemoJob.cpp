#include "app/DemoJob.hpp"
#include "app/ViewCommand.hpp"

#include "app/Runner.hpp"
#include "app/Terminal.hpp"

#include "api/Attributes.hpp"
#include "api/DrawingFields.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/Windows.hpp"
#include "dg/ScriptedUser.hpp"
#include "project/AddOnLoader.hpp"
#include "project/Project.hpp"
#include "project/ReportWindow.hpp"
#include "render/Render.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>

namespace App {

namespace {

std::string WithoutPrefix(const std::string& text) {
    return text.rfind("Solvane: ", 0) == 0 ? text.substr(9) : text;
}

// The report lines give some numbers with a decimal point; what the summary shows reads as Portuguese.
std::string DecimalComma(std::string number) {
    std::replace(number.begin(), number.end(), '.', ',');
    return number;
}

// One calculated Zone as the plan calculation reported it.
struct ZoneLine {
    std::string name, em, emin, u0, ugr = "-", verdict = "sem verificação", activity = "sem atividade";
    std::string withoutPoints; // in place of the numbers, when no point entered the statistics
};

std::vector<ZoneLine> ZoneLines(const std::vector<Host::ReportLine>& lines, std::size_t from) {
    static const std::regex summary(R"(^(.+): Em (\d+) lx, Emin (\d+) lx, Emax \d+ lx, U0 ([0-9.,]+) \(.*)");
    static const std::regex noPoints(R"(^(.+): sem pontos de calculo( na area de tarefa)? \(.*)");
    static const std::regex ugr(R"(^  UGR da instalacao (\S+) / UGRL.*)");
    // The check of a Zone whose activity gave no rows follows its summary line, not the next Zone's.
    static const std::regex compact(
        R"(^  (ABNT NBR ISO/CIE 8995-1:2013|ISO/CIE 8995-1:2002) \(.*\): Em .* / minimo )"
        R"(.* - (atende|NAO ATENDE|SEM DADO); U0 .* / minimo .* - (atende|NAO ATENDE|SEM DADO)$)");
    static const std::regex row(R"(^  ([^(].*): .* / .* - (atende|NAO ATENDE|SEM DADO)$)");
    std::vector<ZoneLine> zones;
    ZoneLine next;
    bool failed = false, checked = false;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string text = WithoutPrefix(lines[i].text);
        std::smatch m;
        if (std::regex_match(text, m, ugr)) {
            next.ugr = DecimalComma(m[1]);
        } else if (std::regex_match(text, m, compact)) {
            if (!zones.empty())
                zones.back().verdict = m[2] == "SEM DADO" || m[3] == "SEM DADO"       ? "SEM DADO"
                                       : m[2] == "NAO ATENDE" || m[3] == "NAO ATENDE" ? "NÃO ATENDE"
                                                                                      : "ATENDE";
        } else if (std::regex_match(text, m, noPoints)) {
            // No Em to judge and no rows: a verdict, if any, comes with the check that follows.
            next.name = m[1];
            next.withoutPoints = m[2].matched ? "sem pontos de cálculo na área de tarefa" : "sem pontos de cálculo";
            zones.push_back(next);
            next = {};
            failed = checked = false;
        } else if (std::regex_match(text, m, row)) {
            checked = true;
            failed = failed || m[2] == "NAO ATENDE";
        } else if (std::regex_match(text, m, summary)) {
            next.name = m[1];
            next.em = m[2];
            next.emin = m[3];
            next.u0 = DecimalComma(m[4]);
            if (checked)
                next.verdict = failed ? "NÃO ATENDE" : "ATENDE";
            zones.push_back(next);
            next = {};
            failed = checked = false;
        }
    }
    return zones;
}

// The activity each Zone's summary text names in its heading ("Zona  —  atividade").
void ReadActivities(std::vector<ZoneLine>& zones) {
    std::vector<API_Guid> texts;
    if (HostGetElementList(API_TextID, &texts) != NoError)
        return;
    for (const API_Guid& guid : texts) {
        API_ElementMemo memo;
        if (HostGetElementMemo(guid, &memo, APIMemoMask_Paragraphs) != NoError)
            continue;
        const std::string text = GS::Utf16ToUtf8(ElementFields::GetParagraphs(memo.parts).text);
        HostDisposeParagraphs(&memo);
        HostDisposeElementMemo(&memo);
        for (ZoneLine& zone : zones) {
            const std::string head = zone.name + "  \u2014  ";
            if (text.rfind(head, 0) != 0)
                continue;
            std::string activity = text.substr(head.size());
            const std::size_t end = activity.find_first_of("\r\n");
            zone.activity = activity.substr(0, end);
        }
    }
}

// A picture's name from a database's reference, which the project file gives: only a plain reference becomes part of
// a file name; another one (a separator, "..", anything unusual) gives way to the database's number.
std::string PictureName(const char* prefix, const Host::DatabaseRecord& database) {
    const std::string& ref = database.ref;
    const bool plain = !ref.empty() && ref.size() <= 64 && std::all_of(ref.begin(), ref.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    return prefix + (plain ? ref : std::to_string(database.id)) + ".png";
}

bool Picture(const Host::Render::Request& request, const std::filesystem::path& file) {
    std::string error;
    if (!Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) {
        Complain("figura " + file.filename().string() + ": " + error);
        return false;
    }
    std::cout << "  figura: " << file.string() << std::endl;
    return true;
}

} // namespace

std::size_t RunDemoCommand(const char* title, std::int16_t command) {
    std::cout << std::endl << "== " << title << std::endl;
    const std::size_t from = Host::TheReportWindow().lines.size();
    if (!Host::RunAddOnCommand(command))
        Complain("o complemento não tem o comando " + std::to_string(command));
    return from;
}

void SelectDemoLuminaires() {
    Host::Project& project = Host::TheProject();
    project.selection.clear();
    for (const auto& [guid, element] : project.model.elements)
        if (element.database == 0 && element.head.floorInd == project.currentStorey &&
            (element.head.typeID == API_LampID || element.head.typeID == API_ObjectID))
            project.selection.push_back(guid);
}

// The picture a user gets from a saved view: its scale and its layers; a combination's layers alone otherwise.
Host::Render::Request ViewRequest(const Host::ViewRecord* view, const char* combinationName) {
    Host::Render::Request request;
    std::optional<std::string> combination;
    if (view != nullptr)
        ApplySavedView(*view, request, combination);
    request.layerStates = Host::Render::CombinationLayerStates(combination ? *combination : combinationName);
    if (view != nullptr && !combination && view->layerStats.IsObject())
        ApplySavedView(*view, request, combination); // the view's own layer table
    return request;
}

void WriteDemoPictures(const std::filesystem::path& folder) {
    std::cout << std::endl << "== Figuras" << std::endl;
    Host::Project& project = Host::TheProject();
    std::set<std::int16_t> storeys;
    for (const auto& [guid, element] : project.model.elements)
        if (element.head.typeID == API_ZoneID && element.database == 0)
            storeys.insert(element.head.floorInd);
    auto savedView = [&](std::int32_t windowType, std::int16_t storey, const char* combination) {
        const Host::ViewRecord* found = nullptr;
        for (const auto& v : project.views)
            if (v.windowType == windowType && (windowType != APIWind_FloorPlanID || v.floorNum == storey) &&
                (combination == nullptr || v.layerCombination == combination))
                found = &v;
        return found;
    };
    for (std::int16_t storey : storeys) {
        Host::Render::Request request =
            ViewRequest(savedView(APIWind_FloorPlanID, storey, "Solvane - Simulacao"), "Solvane - Simulacao");
        request.storey = storey;
        Picture(request, folder / ("pavimento-" + std::to_string(storey) + "-simulacao.png"));
    }
    // Sections, elevations and interior elevations as their windows show them, with whatever was calculated there.
    for (const auto& database : project.databases) {
        const char* kind = database.type == APIWind_SectionID             ? "corte-"
                           : database.type == APIWind_ElevationID         ? "elevacao-"
                           : database.type == APIWind_InteriorElevationID ? "elevacao-interior-"
                                                                          : nullptr;
        if (kind == nullptr)
            continue;
        Host::Render::Request request;
        request.database = database.id;
        Picture(request, folder / PictureName(kind, database));
    }
    for (const auto& database : project.databases) {
        if (database.type != APIWind_WorksheetID)
            continue;
        Host::Render::Request request;
        request.database = database.id;
        Picture(request, folder / PictureName("folha-", database));
    }
    Host::Render::Request model = ViewRequest(savedView(APIWind_3DModelID, 0, nullptr), "Solvane - Projeto");
    model.model3D = true;
    Picture(model, folder / "modelo-3d.png");
}

void WriteDemoReport(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const Host::ReportLine& line : Host::TheReportWindow().lines)
        out << (line.alert ? "ALERTA: " : "") << WithoutPrefix(line.text) << "\n";
    if (out)
        std::cout << "  relatório: " << file.string() << std::endl;
    else
        Complain("não foi possível gravar " + file.string());
}

void PrintDemoSummary(std::size_t calculationFrom) {
    std::vector<ZoneLine> zones = ZoneLines(Host::TheReportWindow().lines, calculationFrom);
    ReadActivities(zones);
    std::cout << std::endl << "== Resumo por Zona (NBR ISO/CIE 8995-1)" << std::endl;
    if (zones.empty())
        std::cout << "  nenhuma Zona calculada (veja o relatório)" << std::endl;
    for (const ZoneLine& z : zones) {
        const std::string values =
            z.withoutPoints.empty() ? "Em " + z.em + " lx, Emin " + z.emin + " lx, U0 " + z.u0 : z.withoutPoints;
        std::cout << Printable("  " + z.name + ": " + values + ", UGR " + z.ugr + " | " + z.activity + " | " +
                                   z.verdict,
                               false)
                  << std::endl;
    }
}

} // namespace App
