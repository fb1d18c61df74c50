#include "app/Runner.hpp"

#include "app/DemoJob.hpp"
#include "app/EmbeddedLibraryCopy.hpp"
#include "app/InterruptedSave.hpp"
#include "app/Terminal.hpp"

#include "api/Resources.hpp"
#include "dg/ScriptedUser.hpp"
#include "library/LibrarySession.hpp"
#include "library/ToolClick.hpp"
#include "platform/AtomicFile.hpp"
#include "platform/NameHold.hpp"
#include "platform/PairJournal.hpp"
#include "platform/PosixFiles.hpp"
#include "platform/TestSteps.hpp"
#include "project/AddOnLoader.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/PreferenceKeeper.hpp"
#include "project/ProjectFile.hpp"
#include "project/ReportWindow.hpp"
#include "project/ResourceModule.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace App {

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path SampleProject() {
    if (const char* own = std::getenv("SOLVANE_SAMPLES"); own && own[0] != '\0')
        return std::filesystem::path(own) / "projeto-luminotecnico.json";
    return std::filesystem::path(SOLVANE_SAMPLES_DIR) / "projeto-luminotecnico.json";
}

// Report lines as they come: plain lines on standard output, alerts on standard error. They quote names from the
// project and its files, so they reach the terminal only as printable text.
void ShowReportLines() {
    InstallProgressDisplay();
    Host::TheReportWindow().sink = [](const Host::ReportLine& line) {
        if (line.alert)
            std::cerr << Printable(line.text, true) << std::endl;
        else
            std::cout << Printable(line.text, true) << std::endl;
        if (!line.fault.empty())
            std::cerr << "solvane: aviso: linha do relatório com formato inválido (" << Printable(line.fault, false)
                      << ")" << std::endl;
    };
}

void ShowScriptFaults() {
    for (const auto& fault : Host::TheScriptedUser().faults)
        std::cerr << "solvane: aviso: " << Printable(fault, false) << std::endl;
    Host::TheScriptedUser().faults.clear();
}

// Answers the run never used say that the answers file and the run disagree; the status is not changed by them.
void ShowUnusedAnswers() {
    for (const auto& line : Host::UnusedAnswers())
        std::cerr << "solvane: aviso: " << Printable(line, false) << std::endl;
}

// Settings that could not be stored leave the command's work as it is: a warning, never the command's failure.
void ShowPreferenceFault() {
    std::string& why = Host::ThePreferenceKeeper().writeError;
    if (!why.empty())
        std::cerr << "solvane: aviso: as preferências não foram gravadas: " << Printable(why, false) << std::endl;
    why.clear();
}

// The scripted user reads each dialog as it opens: its title and what the add-on wrote in it.
void ShowDialogTexts() {
    Host::TheScriptedUser().show = [](const std::string& line) { std::cout << Printable(line, true) << std::endl; };
}

} // namespace

std::filesystem::path AddOnModulePath() {
    if (const char* own = std::getenv("SOLVANE_ADDON"); own && own[0] != '\0')
        return own;
    return ExecutableFolder() / "Solvane.so";
}

// Loads the add-on and runs its start-up; false (after one line) when it cannot run at all.
bool StartAddOn(bool keepPreferences) {
    if (keepPreferences)
        Host::ThePreferenceKeeper().file = Host::DefaultPreferenceFile();
    std::string error;
    if (!Host::LoadAddOn(AddOnModulePath(), error)) {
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

namespace {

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
// after one line when it could not be copied. What the copy left out is a warning each.
bool CopyEmbeddedLibrary(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<std::string> leftOut;
    std::string why;
    const bool copied = CopyEmbeddedLibraryNoFollow(from, to, leftOut, why);
    for (const std::string& entry : leftOut)
        Complain("aviso: " + entry +
                 " ficou fora da cópia da biblioteca inserida: só arquivos e pastas são copiados, e nenhuma ligação é "
                 "seguida");
    if (!copied)
        Complain("não foi possível copiar a biblioteca inserida de " + from.string() + ": " + why);
    return copied;
}

// The library beside a --save-as target is written only where it stands: a link as that folder or in it would carry
// the parts elsewhere. Refused before anything is written.
bool RefuseLinkedLibrary(const std::filesystem::path& project, const std::filesystem::path& target) {
    std::string why;
    if (EmbeddedLibraryTargetIsPlain(project, target, why))
        return false;
    Complain("não foi possível gravar o projeto " + target.string() + " (" + why + "): nada foi gravado");
    return true;
}

// The project file held for the whole run: a second run on it stops at once, and a save never replaces a file
// that changed on disk since it was read.
struct ProjectHold {
    int fd = -1;
    struct stat read {};
    ~ProjectHold() {
        if (fd >= 0)
            ::close(fd);
    }
};

// false after one line when another run holds the project. A file that cannot be opened is left to the reader,
// which says why.
bool HoldProject(const std::filesystem::path& file, ProjectHold& hold) {
    hold.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (hold.fd < 0)
        return true;
    if (::flock(hold.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Complain("o projeto " + file.string() +
                 " está aberto por outra execução do solvane; espere ela terminar e repita (nada foi alterado)");
        return false;
    }
    ::fstat(hold.fd, &hold.read);
    return true;
}

// A --save-as target is written only as itself: a symbolic link there would carry the save onto the file it names.
bool RefuseLinkedTarget(const std::filesystem::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    Complain("não foi possível gravar o projeto " + target.string() +
             " (é uma ligação simbólica; dê em --save-as o caminho do próprio arquivo): nada foi gravado");
    return true;
}

// A target whose library folder could not be made would be a project without its library. Refused before anything is
// written.
bool RefuseLongLibraryName(const std::filesystem::path& target) {
    std::string why;
    if (EmbeddedLibraryNameFits(target, why))
        return false;
    Complain("não foi possível gravar o projeto " + target.string() + " (" + why + "): nada foi gravado");
    return true;
}

void ComplainTargetHeld(const std::filesystem::path& target) {
    Complain("o arquivo " + target.string() +
             " de --save-as está aberto por outra execução do solvane; espere ela terminar e repita (nada foi "
             "alterado)");
}

// The --save-as target is held as the input project is, by its name while it does not exist yet: a run that has it
// open (as its project or its own target) keeps this one from writing over it or beside it. false after one line
// when it cannot be written.
bool HoldSaveAsTarget(const std::filesystem::path& target, const std::filesystem::path& project, ProjectHold& hold,
                      Platform::NameHold& name) {
    if (RefuseLinkedTarget(target) || RefuseLinkedLibrary(project, target) || RefuseLongLibraryName(target))
        return false;
    std::error_code ec;
    if (std::filesystem::equivalent(target, project, ec))
        return true; // already held as the project
    std::string why;
    switch (Platform::HoldByName(target, name, why)) {
    case Platform::HoldOutcome::Held:
        break;
    case Platform::HoldOutcome::HeldElsewhere:
        ComplainTargetHeld(target);
        return false;
    case Platform::HoldOutcome::Unavailable:
        Complain("não foi possível gravar o projeto " + target.string() + " (" + why + "): nada foi gravado");
        return false;
    }
    hold.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (hold.fd >= 0 && ::flock(hold.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ComplainTargetHeld(target);
        return false;
    }
    // What a killed save left of the target's pair is set right first; then a library folder standing there without
    // its project file is the user's, and is not replaced.
    if (!SetRightInterruptedSave(target))
        return false;
    if (!LibraryMayBeReplaced(target, why)) {
        Complain("não foi possível gravar o projeto " + target.string() + " (" + why + "): nada foi gravado");
        return false;
    }
    return true;
}

// The project written with its embedded library: for --save-as the library is copied whole beside the target under a
// temporary name and put in place just before the project file, with a journal of the pair written before the first
// rename (see platform/PairJournal.hpp), so that the project file stands beside its own library even when the save is
// killed, and a refused save leaves both as they were. What the copy left out is a warning each; false after one line
// when nothing could be saved, and a second one when the earlier library could not be put back.
bool SaveWithLibrary(const Host::Project& project, const std::filesystem::path& from, const std::filesystem::path& to) {
    Platform::StagedFolder library;
    Platform::PairJournal journal;
    std::vector<std::string> leftOut;
    const auto placeLibrary = [&](const Host::PendingFile& pending, std::string& why) {
        Platform::TestStepReached("project-written");
        std::string fault;
        // A library folder is replaced only beside its own project file; anything else there is kept, whenever it came.
        struct stat st {};
        const bool targetStood = ::lstat(to.c_str(), &st) == 0;
        if (!LibraryMayBeReplaced(to, why))
            return false;
        const auto refused = [&] {
            why = library.occupied ? LibraryKept(to, library, targetStood)
                                   : "não foi possível copiar a biblioteca inserida de " + from.string() + ": " + fault;
            return false;
        };
        if (!StageEmbeddedLibrary(from, to,
                                  targetStood ? Platform::EarlierFolder::Replace : Platform::EarlierFolder::Keep,
                                  library, leftOut, fault))
            return refused();
        Platform::TestStepReached("library-staged");
        if (library.copy < 0)
            return true; // no library goes with this project
        // The journal names the pair's entries in one folder, the one the project file is written into, and marks each
        // entry it may move, so that its recovery acts on them only.
        struct stat projectFolder {
        }, libraryFolder{};
        Platform::PairSave pair{pending.name, pending.temporary, {}, library.name, library.staging,
                                {},           library.aside,     {}};
        if (::fstat(pending.folder, &projectFolder) != 0 || ::fstat(library.parent, &libraryFolder) != 0 ||
            projectFolder.st_dev != libraryFolder.st_dev || projectFolder.st_ino != libraryFolder.st_ino ||
            !Platform::MarkOfHeld(pending.fd, pair.pendingMark) || !Platform::MarkOfHeld(library.copy, pair.copyMark) ||
            (library.earlier >= 0 && !Platform::MarkOfHeld(library.earlier, pair.earlierMark))) {
            why = "a pasta de " + to.string() + " mudou durante a gravação";
            return false;
        }
        const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
        if (!Platform::WritePairJournal(library.parent, folder, pair, journal, fault))
            return refused();
        Platform::TestStepReached("journal-written");
        if (!Platform::PlaceStagedFolder(library, fault))
            return refused();
        Platform::TestStepReached("library-placed");
        return true;
    };
    std::string error;
    const bool saved = Host::ProjectFile::Save(project, to, error, placeLibrary);
    for (const std::string& entry : leftOut)
        Complain("aviso: " + entry +
                 " ficou fora da cópia da biblioteca inserida: só arquivos e pastas são copiados, e nenhuma ligação é "
                 "seguida");
    if (!saved) {
        Complain(error);
        std::string where;
        if (!Platform::TakeBackStagedFolder(library, where)) {
            // The journal stays: the next open of the project finishes what could not be undone here.
            Complain("a biblioteca inserida de " + to.string() + " não voltou a ser a anterior (" + where +
                     "); a próxima abertura ou gravação do projeto termina de devolvê-la, pelo diário " +
                     Platform::PairJournalPath(HostLibrary::EmbeddedLibraryFolderOf(to)).string());
            return false;
        }
        Platform::RemovePairJournal(journal);
        return false;
    }
    Platform::TestStepReached("project-placed");
    if (library.parent >= 0)
        Platform::SyncFolder(library.parent); // the new pair on disk before the earlier library goes
    Platform::RemoveEarlierFolder(library);
    Platform::TestStepReached("earlier-library-removed");
    Platform::RemovePairJournal(journal);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// How the user's command ended, from what the host saw while it ran.
struct Watch {
    std::size_t reportLines = 0, dialogs = 0, fileDialogs = 0;
    std::int32_t toolSettingsCancelled = 0;
};

Watch StartWatch() {
    const Host::ScriptedUser& user = Host::TheScriptedUser();
    return {Host::TheReportWindow().lines.size(), user.dialogsShown.size(), user.fileDialogsShown.size(),
            user.toolSettingsCancelled};
}

bool AlertsSince(const Watch& w) {
    const auto& lines = Host::TheReportWindow().lines;
    for (std::size_t i = w.reportLines; i < lines.size(); ++i)
        if (lines[i].alert)
            return true;
    return false;
}

// The dialog the user cancelled ("" when none).
std::string CancelSince(const Watch& w) {
    const Host::ScriptedUser& user = Host::TheScriptedUser();
    for (std::size_t i = w.dialogs; i < user.dialogsShown.size(); ++i)
        if (user.dialogsShown[i].cancelledByUser)
            return "diálogo " + std::to_string(user.dialogsShown[i].dialog) + " \"" + user.dialogsShown[i].title + "\"";
    for (std::size_t i = w.fileDialogs; i < user.fileDialogsShown.size(); ++i)
        if (!user.fileDialogsShown[i].chosen)
            return (user.fileDialogsShown[i].folder ? "escolha de pasta \"" : "escolha de arquivo \"") +
                   user.fileDialogsShown[i].title + "\"";
    if (user.toolSettingsCancelled != w.toolSettingsCancelled)
        return "definições da ferramenta";
    return {};
}

// A plan position as the user reads it: metres to the millimetre with a decimal comma, independent of the locale.
std::string PlanMetres(double value) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::string text(buffer, end.ec == std::errc{} ? end.ptr : buffer);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Clicks in the plan with the armed tool, as the answers file places them; false after a line for one refused. A
// click that would make an element the project cannot hold is an answer that cannot be carried out: the user stops.
bool PlaceWithArmedTool() {
    bool all = true;
    auto& placements = Host::TheScriptedUser().placements;
    while (!placements.empty() && Host::TheScriptedUser().refusal.empty()) {
        const Host::Placement p = placements.front();
        placements.pop_front();
        API_Guid placed;
        std::string error;
        switch (HostLibrary::ClickWithArmedTool({p.x, p.y, p.angle, p.storey, p.level}, placed, error)) {
        case HostLibrary::ClickResult::Placed:
            std::cout << "Inserido com a ferramenta armada: " << placed.ToString() << std::endl;
            break;
        case HostLibrary::ClickResult::Refused:
            Complain("clique na planta em (" + PlanMetres(p.x) + "; " + PlanMetres(p.y) + ") recusado: " + error);
            all = false;
            break;
        case HostLibrary::ClickResult::Unstorable:
            Host::Refuse(p.answer + ": " + error);
            all = false;
            break;
        }
    }
    return all;
}

// The user's stored settings as the run found them, so that a run the scripted user stopped leaves them so too (a
// nested dialog may have stored its choices before the answer that could not be carried out).
struct StoredSettings {
    std::filesystem::path file;
    std::optional<std::string> bytes; // none: no file
};

StoredSettings ReadStoredSettings() {
    StoredSettings kept{Host::ThePreferenceKeeper().file, std::nullopt};
    std::string bytes, error;
    std::error_code ec;
    if (!kept.file.empty() && std::filesystem::exists(kept.file, ec) &&
        Host::ReadWholeFile(kept.file, bytes, error, std::size_t(1) << 28))
        kept.bytes = std::move(bytes);
    return kept;
}

void RestoreStoredSettings(const StoredSettings& kept) {
    StoredSettings now = ReadStoredSettings();
    if (kept.file.empty() || now.bytes == kept.bytes)
        return;
    std::string error;
    std::error_code ec;
    if (kept.bytes ? !Host::WriteFileAtomically(kept.file, *kept.bytes, error)
                   : !std::filesystem::remove(kept.file, ec))
        Complain("aviso: não foi possível devolver as configurações guardadas em " + kept.file.string() + " (" +
                 (kept.bytes ? error : ec.message()) + ")");
}

// A run cancelled by a termination request ends the program there: the project file is left as it was.
int Stopped() {
    Complain("interrompido: o cálculo foi cancelado e o projeto não foi gravado");
    return 128 + StopSignal();
}

} // namespace

void Complain(const std::string& line) {
    // Scripts read one line per complaint: a line end quoted from a file name or a project file is an escape too.
    std::cerr << "solvane: " << Printable(line, false) << std::endl;
}

int Run(const Options& o) {
    ProjectHold hold, saveAsHold;
    Platform::NameHold saveAsName;
    if (!HoldProject(o.project, hold) || !SetRightInterruptedSave(o.project) ||
        (o.saveAs && !HoldSaveAsTarget(*o.saveAs, o.project, saveAsHold, saveAsName)))
        return ExitInput;
    Platform::TestStepReached("held");
    Host::Project project;
    std::string error;
    if (!Host::ProjectFile::Read(o.project, project, error)) {
        Complain(error);
        return ExitInput;
    }
    Platform::TestStepReached("project-read");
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
    // A number out of the range of what it names would act on another dialog or storey: nothing is run.
    if (const std::string& refusal = Host::TheScriptedUser().refusal; !refusal.empty()) {
        Complain(refusal + "; o comando não foi executado e o projeto não foi gravado");
        return ExitUsage;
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
    ShowDialogTexts();
    if (!StartAddOn(true))
        return ExitInput;

    Host::Session& session = Host::TheSession();
    session.project = std::move(project);
    session.projectFile = o.project;
    Host::SendProjectEvent(APINotify_Open);
    if (!o.select.empty())
        session.project.selection = selection;

    // A refused, failed or cancelled command keeps only what it did to the model (undoable steps, each one whole):
    // settings it stored on the way (a dialog's choices, the library list) are not worth a write.
    const std::size_t stepsBefore = session.undo.size();
    const Watch watch = StartWatch();
    const StoredSettings settingsBefore = ReadStoredSettings();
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
                     (o.dark ? (menu >= 32530 && menu <= 32536
                                    ? " (com --dark, o mesmo menu é o " + std::to_string(menu + 1000) + ")"
                                    : std::string())
                             : (menu >= 33530 && menu <= 33536 ? " (os menus 335xx valem com --dark)" : "")));
            status = ExitUsage;
        } else if (item < 1 || item > MenuItemCount(menu)) {
            Complain("o menu " + std::to_string(menu) + " tem os itens 1 a " + std::to_string(MenuItemCount(menu)));
            status = ExitUsage;
        } else {
            Host::InvokeMenuHandler(menu, item);
        }
    }
    // The user goes on with the palettes the command opened and clicks with the tool it armed, unless it ended in
    // a refusal or a cancel.
    bool placedAll = true;
    const auto goesOn = [&] {
        return status == ExitOk && StopSignal() == 0 && !AlertsSince(watch) && CancelSince(watch).empty();
    };
    if (goesOn())
        Host::RunPaletteScripts();
    if (goesOn() && Host::TheScriptedUser().refusal.empty())
        placedAll = PlaceWithArmedTool();
    // An answer that could not be carried out stopped the user: nothing the command did is kept.
    if (const std::string refusal = Host::TheScriptedUser().refusal;
        !refusal.empty() && status == ExitOk && StopSignal() == 0) {
        Host::UnloadAddOn();
        RestoreStoredSettings(settingsBefore);
        Complain(refusal + "; o comando parou e o projeto não foi gravado");
        return ExitUsage;
    }
    ShowScriptFaults();
    ShowUnusedAnswers();
    const bool failed = AlertsSince(watch) || !placedAll;
    const std::string cancelled = CancelSince(watch);
    Host::UnloadAddOn();
    ShowPreferenceFault();
    if (status != ExitOk)
        return status;
    if (StopSignal() != 0)
        return Stopped();

    const bool changed = session.undo.size() != stepsBefore;
    if (!changed && (failed || !cancelled.empty())) {
        // Nothing to keep: the file (and a --save-as target) stays as it was.
        if (failed)
            return ExitInput;
        Complain("cancelado pelo usuário (" + cancelled + "): nada foi alterado e o projeto não foi gravado");
        return ExitCancelled;
    }
    const std::filesystem::path target = o.saveAs ? *o.saveAs : o.project;
    if (hold.fd >= 0) {
        struct stat now {};
        std::error_code ec;
        const bool sameTarget = std::filesystem::equivalent(target, o.project, ec);
        if (sameTarget && (::stat(o.project.c_str(), &now) != 0 || !SameFile(now, hold.read))) {
            Complain("o projeto " + o.project.string() +
                     " mudou no disco depois de lido (outro programa o gravou); nada foi gravado por cima");
            return ExitInput;
        }
    }
    if (o.saveAs && (RefuseLinkedTarget(target) || RefuseLinkedLibrary(o.project, target)))
        return ExitInput;
    if (!SaveWithLibrary(session.project, o.project, target))
        return ExitInput;
    return failed ? ExitInput : ExitOk;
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
    if (!StartAddOn(true))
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
    ShowPreferenceFault();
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
