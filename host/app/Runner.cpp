#include "app/Runner.hpp"

#include "app/DemoJob.hpp"
#include "app/Terminal.hpp"

#include "api/Resources.hpp"
#include "dg/ScriptedUser.hpp"
#include "library/LibrarySession.hpp"
#include "project/AddOnLoader.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/PreferenceKeeper.hpp"
#include "project/ProjectFile.hpp"
#include "project/ReportWindow.hpp"
#include "project/ResourceModule.hpp"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace App {

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path AddOnModule() {
    if (const char* own = std::getenv("SOLVANE_ADDON"); own && own[0] != '\0')
        return own;
    return ExecutableFolder() / "Solvane.so";
}

std::filesystem::path SampleProject() {
    if (const char* own = std::getenv("SOLVANE_SAMPLES"); own && own[0] != '\0')
        return std::filesystem::path(own) / "projeto-luminotecnico.json";
    return std::filesystem::path(SOLVANE_SAMPLES_DIR) / "projeto-luminotecnico.json";
}

// Report lines as they come: plain lines on standard output, alerts on standard error.
void ShowReportLines() {
    InstallProgressDisplay();
    Host::TheReportWindow().sink = [](const Host::ReportLine& line) {
        if (line.alert)
            std::cerr << line.text << std::endl;
        else
            std::cout << line.text << std::endl;
        if (!line.fault.empty())
            std::cerr << "solvane: aviso: linha do relatório com formato inválido (" << line.fault << ")" << std::endl;
    };
}

void ShowScriptFaults() {
    for (const auto& fault : Host::TheScriptedUser().faults)
        std::cerr << "solvane: aviso: " << fault << std::endl;
    Host::TheScriptedUser().faults.clear();
}

// Loads the add-on and runs its start-up; false (after one line) when it cannot run at all.
bool StartAddOn() {
    Host::ThePreferenceKeeper().file = Host::DefaultPreferenceFile();
    std::string error;
    if (!Host::LoadAddOn(AddOnModule(), error)) {
        Complain(error);
        return false;
    }
    if (HostGetOwnResourceModule() == InvalidResModule) {
        Complain("recursos do complemento ilegíveis: " + Host::TheResourceModule().error);
        Host::UnloadAddOn();
        return false;
    }
    Host::StartupResult started = Host::StartAddOn();
    if (!started.loaded) {
        Complain(started.error);
        Host::UnloadAddOn();
        return false;
    }
    if (started.registerInterface != NoError)
        Complain("aviso: o registro dos menus falhou (código " + std::to_string(started.registerInterface) + ")");
    else if (started.initialize != NoError)
        Complain("aviso: a inicialização do complemento falhou (código " + std::to_string(started.initialize) + ")");
    return true;
}

// Item count of a registered menu: its strings after the menu-bar title and the submenu title.
std::int32_t MenuItemCount(std::int32_t menu) {
    return std::max(0, RSGetStringCount(menu, HostGetOwnResourceModule()) - 2);
}

bool MenuHandled(std::int32_t menu) {
    for (const auto& m : Host::TheAddOnRegistry().menus)
        if (m.menuResID == menu && m.handler != nullptr)
            return true;
    return false;
}

// A project saved under another name takes its embedded library along, as the host's own file holds it; false
// after one line when it could not be copied.
bool CopyEmbeddedLibrary(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::filesystem::path source = HostLibrary::EmbeddedLibraryFolderOf(from);
    const std::filesystem::path target = HostLibrary::EmbeddedLibraryFolderOf(to);
    std::error_code ec;
    if (source == target || !std::filesystem::is_directory(source, ec))
        return true;
    std::filesystem::copy(source, target,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec)
        Complain("não foi possível copiar a biblioteca inserida " + source.string() + ": " + ec.message());
    return !ec;
}

// A run cancelled by a termination request ends the program there: the project file is left as it was.
int Stopped() {
    Complain("interrompido: o cálculo foi cancelado e o projeto não foi gravado");
    return 128 + StopSignal();
}

} // namespace

void Complain(const std::string& line) {
    // Scripts read one line per complaint: a line end or other control character quoted from a file name or a
    // project file is shown as an escape.
    std::string shown;
    for (unsigned char c : line) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            const char digits[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xF];
        } else
            shown += char(c);
    }
    std::cerr << "solvane: " << shown << std::endl;
}

int Run(const Options& o) {
    Host::Project project;
    std::string error;
    if (!Host::ProjectFile::Read(o.project, project, error)) {
        Complain(error);
        return ExitInput;
    }
    std::vector<API_Guid> selection;
    for (const auto& text : o.select) {
        auto guid = GS::ParseGuid(text);
        if (!guid) {
            Complain("GUID inválido em --select: " + text);
            return ExitUsage;
        }
        if (project.model.elements.find(*guid) == project.model.elements.end()) {
            Complain("o elemento " + text + " de --select não existe no projeto");
            return ExitInput;
        }
        selection.push_back(*guid);
    }
    if (o.answers && !Host::LoadAnswersFile(*o.answers, error)) {
        Complain(error);
        return ExitInput;
    }
    if (o.previews) {
        std::error_code ec;
        std::filesystem::create_directories(*o.previews, ec);
        if (!std::filesystem::is_directory(*o.previews)) {
            Complain("não foi possível criar a pasta " + o.previews->string());
            return ExitInput;
        }
        Host::TheScriptedUser().previewFolder = *o.previews;
    }
    Host::TheAddOnRegistry().darkMode = o.dark;
    ShowReportLines();
    if (!StartAddOn())
        return ExitInput;

    Host::Session& session = Host::TheSession();
    session.project = std::move(project);
    session.projectFile = o.project;
    Host::SendProjectEvent(APINotify_Open);
    if (!o.select.empty())
        session.project.selection = selection;

    int status = ExitOk;
    if (o.command) {
        if (!Host::RunAddOnCommand(*o.command)) {
            Complain("o complemento não tem o comando " + std::to_string(*o.command));
            status = ExitUsage;
        }
    } else {
        auto [menu, item] = *o.menu;
        if (!MenuHandled(menu)) {
            Complain("menu " + std::to_string(menu) + " não registrado pelo complemento" +
                     (o.dark ? "" : (menu >= 33530 && menu <= 33536 ? " (os menus 335xx valem com --dark)" : "")));
            status = ExitUsage;
        } else if (item < 1 || item > MenuItemCount(menu)) {
            Complain("o menu " + std::to_string(menu) + " tem os itens 1 a " + std::to_string(MenuItemCount(menu)));
            status = ExitUsage;
        } else {
            Host::InvokeMenuHandler(menu, item);
        }
    }
    ShowScriptFaults();
    Host::UnloadAddOn();
    if (status != ExitOk)
        return status;
    if (StopSignal() != 0)
        return Stopped();

    const std::filesystem::path target = o.saveAs ? *o.saveAs : o.project;
    if (!CopyEmbeddedLibrary(o.project, target))
        return ExitInput;
    if (!Host::ProjectFile::Save(session.project, target, error)) {
        Complain(error);
        return ExitInput;
    }
    return ExitOk;
}

int Demo(const Options& o) {
    std::error_code ec;
    std::filesystem::create_directories(o.demoFolder, ec);
    if (ec) {
        Complain("não foi possível criar a pasta " + o.demoFolder.string() + ": " + ec.message());
        return ExitInput;
    }
    // A second run works on the project the first one calculated, so its results are replaced.
    const std::filesystem::path project = o.demoFolder / "projeto-calculado.json";
    const bool again = std::filesystem::is_regular_file(project, ec);
    const std::filesystem::path input = again ? project : SampleProject();
    Host::Project model;
    std::string error;
    if (!Host::ProjectFile::Read(input, model, error)) {
        Complain(error);
        return ExitInput;
    }
    std::cout << "Projeto: " << input.string()
              << (again ? " (já calculado: os resultados anteriores serão substituídos)" : "") << std::endl;
    // The sample's luminaire parts come with it.
    if (!again && !CopyEmbeddedLibrary(input, project))
        return ExitInput;
    ShowReportLines();
    if (!StartAddOn())
        return ExitInput;
    const API_EnvirParams& envir = Host::AddOnEnvironment();
    std::cout << "Complemento: " << envir.addOnInfo.name.ToCStr(GS::CC_UTF8) << " - "
              << envir.addOnInfo.description.ToCStr(GS::CC_UTF8) << std::endl;

    Host::Session& session = Host::TheSession();
    session.project = std::move(model);
    session.projectFile = project;
    Host::SendProjectEvent(APINotify_Open);
    session.project.selection.clear();
    // The dialogs are answered with their defaults: the calculation dialog's options, the activity each Zone's
    // name suggests, the reflectances estimated from the surfaces.
    const std::size_t calculation = RunDemoCommand("Calcular iluminacao (Zonas do pavimento atual)", 32505);
    if (StopSignal() == 0) {
        SelectDemoLuminaires();
        RunDemoCommand("Tabela UGR das luminarias selecionadas", 32510);
    }
    session.project.selection.clear();
    if (StopSignal() == 0)
        RunDemoCommand("Quadro de luminarias (Folha de Trabalho)", 32512);
    if (StopSignal() == 0)
        RunDemoCommand("Gerar vistas (Simulacao e Projeto)", 32518);
    ShowScriptFaults();
    Host::UnloadAddOn();
    if (StopSignal() != 0)
        return Stopped();
    session.project.currentWindow = API_WindowInfo{APIWind_FloorPlanID, 0, {}};

    std::cout << std::endl << "== Arquivos em " << o.demoFolder.string() << std::endl;
    if (!Host::ProjectFile::Save(session.project, project, error)) {
        Complain(error);
        return ExitInput;
    }
    std::cout << "  projeto calculado: " << project.string() << std::endl;
    WriteDemoPictures(o.demoFolder);
    WriteDemoReport(o.demoFolder / "relatorio.txt");
    PrintDemoSummary(calculation);
    return ExitOk;
}

} // namespace App
