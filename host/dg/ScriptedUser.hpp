#pragma once
// The scripted user: answers modal dialogs, alerts and file dialogs from an answers file (or a test), in the order
// they come up.
//
// Answers file (JSON):
//   {"dialogs": [{"dialog": 32650, "actions": [{"item": 3, "text": "abc"}, {"item": 5, "value": 0.7},
//                 {"item": 7, "check": true}, {"item": 12, "select": 2}, {"item": 12, "doubleClick": 2},
//                 {"press": 1}, {"close": true},
//                 {"item": 29, "mouseDown": [10, 20], "button": "left" | "right" | "wheel"}, {"item": 29, "mouseMove":
//                 [30, 20]},
//                 {"item": 29, "mouseUp": [30, 20]}, {"item": 29, "mouseExit": true}, {"item": 29, "doubleClickAt": [5,
//                 5]},
//                 {"item": 29, "wheel": 1, "at": [160, 105]}]}],
//    "alerts": [2, 1],
//    "files": ["/caminho/luminaria.ies", null],
//    "folders": ["/caminho/catalogo"],
//    "toolSettings": [{"ok": true, "fields": {"...": 1}}, {"ok": false}],
//    "palettes": [{"palette": 32710, "actions": [{"item": 3, "text": "/caminho/catalogo"}, {"press": 5},
//                  {"item": 11, "select": 1}, {"item": 11, "doubleClick": 1}]}],
//    "place": [{"x": 1.5, "y": 2.0, "angle": 90, "storey": 0, "level": 2.6}]}
// Each opening of dialog D takes the next unused script for D. Without a script (or when its actions leave the
// dialog open) the default button is pressed; a dialog still open after that is closed as cancelled and recorded as
// a fault. An action that cannot be done stops the user (ScriptedUser::refusal). An unscripted alert answers button 1;
// an unscripted file or folder dialog is cancelled (null cancels too). Palette scripts run in order once the command
// returned, each on the palette of that id then shown; "press" there presses that button (palettes have no default
// button). Each "place" entry is a click in the floor plan with the armed Object or Lamp tool (x, y in metres, angle in
// degrees, storey and level optional: the current storey and the tool's own level).

#include "api/HostValue.hpp"
#include "dg/PanelState.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Host {

struct DialogScript {
    std::int32_t dialog = 0;
    Value actions; // array
    bool used = false;
};

struct AlertRecord {
    std::int16_t type = 0;
    std::string title, largeText, smallText;
    std::vector<std::string> buttons;
    std::int16_t answer = 0;
};

struct DialogRecord {
    std::int32_t dialog = 0;
    bool accepted = false;
    bool scripted = false;
    bool cancelledByUser = false; // closed by its cancel button or close box (not by its default button)
    std::string title;
    std::vector<ItemState> items; // the items as they were when the dialog closed, from item 1
};

struct FileDialogRecord {
    bool folder = false;
    std::string title;
    std::vector<std::string> filters;    // texts
    std::vector<std::string> extensions; // of the filters given by file type
    bool chosen = false;
};

struct PaletteScript {
    std::int32_t palette = 0;
    Value actions; // array
    bool used = false;
};

struct Placement {
    double x = 0.0, y = 0.0;
    double angle = 0.0; // degrees
    std::optional<std::int16_t> storey;
    std::optional<double> level;
    std::string answer; // as a refusal names it: "place[0] {...}"
};

struct ScriptedUser {
    std::vector<DialogScript> dialogs;
    std::vector<PaletteScript> palettes;
    std::deque<Placement> placements;
    std::deque<std::int16_t> alerts;
    std::deque<std::optional<std::filesystem::path>> files;
    std::deque<std::optional<std::filesystem::path>> folders;
    // Tool settings dialogs: closed with OK (and the fields given set on the tool's defaults) or cancelled.
    struct ToolSettingsAnswer {
        bool ok = true;
        Value fields;
    };
    std::deque<ToolSettingsAnswer> toolSettings;
    std::vector<std::int32_t> toolSettingsShown; // element types
    // What happened, for tests and the program.
    std::vector<DialogRecord> dialogsShown;
    std::vector<AlertRecord> alertsShown;
    std::vector<FileDialogRecord> fileDialogsShown;
    // When set, every user item a modal dialog drew is saved there as "dialogo-<id>-<opening>-item-<n>.png" when
    // the dialog closes; a failed write is a fault.
    std::optional<std::filesystem::path> previewFolder;
    std::vector<std::string> faults;
    // The first answer that could not be carried out (an item the panel lacks, hides, disables or of another kind,
    // a row or button it does not have, a file its filter refuses), named with its place in the answers and why;
    // also a fault. From then on the user stops: the refused dialog and every dialog after it close as cancelled,
    // alerts are declined (button 2, or 1 when alone), file, folder and tool settings dialogs cancelled, and no
    // palette action or click runs.
    std::string refusal;
    // Answers taken, to name the next.
    std::size_t alertsAnswered = 0, filesAnswered = 0, foldersAnswered = 0, toolSettingsAnswered = 0;
    std::vector<std::string> unusedActions; // script actions left when their panel closed
    std::int32_t toolSettingsCancelled = 0;
    // When set, called with the title and the informative texts of each modal dialog once it opened, and with the
    // texts a palette action changed, as a user would read them.
    std::function<void(const std::string&)> show;
};

ScriptedUser& TheScriptedUser();

// Records an answer that cannot be carried out ("place[0] {...}: why"): the first one stops the user.
void Refuse(const std::string& why);

// Replaces the scripts with those of the answers document; false with a clear error for a malformed one. A number
// out of the range of what it names (a dialog or palette id, a storey index) is an answer that cannot be carried
// out: the user starts stopped, with that refusal.
bool LoadAnswers(const Value& answers, std::string& error);
bool LoadAnswersFile(const std::filesystem::path& file, std::string& error);

// Runs the actions of a script on a panel until closed() says it closed or an action is refused; the number of
// actions run. place names the script in the answers ("dialogs[0]"; its actions numbered from numberFrom); an
// action the user could not do is the refusal.
std::size_t RunScriptActions(PanelState& panel, const Value& actions, const std::string& place,
                             const std::function<bool()>& closed, std::size_t numberFrom = 0);
// Why the user could not do the action on the panel as it is now; empty when it can be done.
std::string WhyNotDoable(const PanelState& panel, const Value& action);
// Shows (through ScriptedUser::show) the title of a modal dialog just opened and the texts the add-on set in it.
void ShowOpenedDialog(const PanelState& panel);
// Runs every palette script on its palette, in order (a palette not shown is a fault).
void RunPaletteScripts();
// Warnings for the answers the run never used: scripts of dialogs that never opened, actions left when a dialog
// closed, alerts, files, folders, tool settings, palette scripts and placements left over.
std::vector<std::string> UnusedAnswers();

} // namespace Host
