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
//    "toolSettings": [{"ok": true, "fields": {"...": 1}}, {"ok": false}]}
// Each opening of dialog D takes the next unused script for D. Without a script (or when its actions leave the
// dialog open) the default button is pressed; a dialog still open after that is closed as cancelled and recorded as
// a fault. An unscripted alert answers button 1; an unscripted file or folder dialog is cancelled (null cancels too).

#include "api/HostValue.hpp"
#include "dg/PanelState.hpp"

#include <deque>
#include <filesystem>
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

struct ScriptedUser {
    std::vector<DialogScript> dialogs;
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
};

ScriptedUser& TheScriptedUser();

// Replaces the scripts with those of the answers document; false with a clear error for a malformed one.
bool LoadAnswers(const Value& answers, std::string& error);
bool LoadAnswersFile(const std::filesystem::path& file, std::string& error);

} // namespace Host
