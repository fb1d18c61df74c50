#pragma once
// The open project and the host session around it. Everything an undoable step may change lives in
// UndoableState; a step keeps what it changed of it (StepChanges) and gives that back on failure, undo and redo.

#include "api/Elements.hpp"
#include "api/HostValue.hpp"
#include "api/Windows.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

struct StoreyRecord {
    std::int16_t index = 0;
    double level = 0.0;
    std::string name; // UTF-8
};

struct DatabaseRecord {
    std::int32_t id = 0; // > 0; the floor plan is id 0 and has no record
    API_WindowTypeID type = APIWind_SectionID;
    API_Guid guid;
    std::string name;
    std::string ref;
    API_Guid linkedElement; // the view marker for section-type windows
    std::int32_t drawingScale = 100;
    // How model positions map to this view's drawing x (tests vary them): offset + sign x projection.
    double drawingOffset = 0.0;
    double drawingSign = 1.0;
};

struct ElementRecord {
    API_ElemHead head;
    std::int32_t database = 0; // 0 = floor plan
    std::uint64_t serial = 0;  // creation order
    Value fields;
    Value memo; // stored memo parts by name
    bool hotlinked = false;
    bool reservedByOther = false;
    bool renovationHidden = false;
};

// Attribute flags: the host's hidden bit, and our bit for a locked layer.
constexpr std::int32_t LayerFlagHidden = 0x0001;
constexpr std::int32_t LayerFlagLocked = 0x0004;

struct AttributeRecord {
    std::int32_t type = 0;
    std::int32_t index = 0; // from 1 per type, never reused
    std::string name;
    Value fields;
    Value defs;
};

struct UndoableState {
    std::map<API_Guid, ElementRecord> elements;
    std::uint64_t nextSerial = 1;
    std::vector<AttributeRecord> attributes;
    // Highest index ever given per attribute type, so that indices are never reused.
    std::map<std::int32_t, std::int32_t> highestAttributeIndex;
    Value areas; // per-area data rolled back with the elements (keyed by area name)
    friend bool operator==(const UndoableState&, const UndoableState&);
};

struct ModuleDataRecord {
    std::int32_t version = 0;
    std::int16_t sign = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const ModuleDataRecord&, const ModuleDataRecord&) = default;
};

struct ViewRecord {
    API_Guid guid;
    std::int32_t itemType = 0;
    std::int32_t windowType = 0;
    std::int16_t floorNum = 0;
    std::string name;
    bool customName = false;
    bool saveLaySet = false;
    std::string layerCombination;
    Value layerStats; // {"<index>": [flags, group]} or null when the view has none
    bool saveDScale = false;
    std::int32_t drawingScale = 0;
    friend bool operator==(const ViewRecord&, const ViewRecord&) = default;
};

// A number no project had before: each project made gets its own, so a replaced project is never taken for the
// one it replaced.
std::uint64_t NewProjectIdentity();

struct Project {
    std::uint64_t identity = NewProjectIdentity();
    std::vector<StoreyRecord> storeys; // ascending index
    std::int16_t currentStorey = 0;
    std::vector<DatabaseRecord> databases;
    std::int32_t floorPlanScale = 100;
    API_WindowInfo currentWindow{APIWind_FloorPlanID, 0, {}};
    UndoableState model;
    std::map<std::string, ModuleDataRecord> moduleData;
    std::vector<API_Guid> selection;
    std::vector<ViewRecord> views; // the view map, in map order
    std::vector<std::string> fonts{"Arial", "Courier New"};
    bool perspective3D = true;
    Value areas; // per-area data kept outside undo (library list, views, tool defaults...)
};

// What one step changed, as the other side of the exchange: each element it touched with its record from the other
// side (none where the element did not exist there), and the small rest of the undoable state whole. Exchanging it
// with the model turns the model back (or forward again) and keeps what the model held, so undo and redo are one
// operation and cost what the step changed, never the whole project.
struct StepChanges {
    std::map<API_Guid, std::optional<ElementRecord>> elements;
    std::uint64_t nextSerial = 1;
    std::vector<AttributeRecord> attributes;
    std::map<std::int32_t, std::int32_t> highestAttributeIndex;
    Value areas;
};

// The state of the model before a step, taken when it starts: the small parts whole, no element yet.
StepChanges BeginStepChanges(const UndoableState& model);
// Swaps the recorded side with the model's current one.
void ExchangeStepChanges(UndoableState& model, StepChanges& changes);

struct UndoEntry {
    std::string name;
    StepChanges changes; // the model before the step while the entry is on the undo list, after it on the redo list
};

struct Session {
    Project project;
    std::filesystem::path projectFile; // where the project was read from; empty for a new one
    bool insideStep = false;
    StepChanges step; // what the running step changed so far
    std::vector<UndoEntry> undo;
    std::vector<UndoEntry> redo;
    std::vector<std::string> stepNames; // every step called, in order, also failed ones
    std::vector<std::string> failedSteps;
    std::set<std::string, std::less<>> switchedOff; // operations a test has switched off
    std::vector<std::vector<API_Guid>> zooms;       // HostZoomToElements calls
    int showAllIn3DCalls = 0;
    std::vector<std::filesystem::path> openedFolders; // HostOpenFolderForUser calls
};

Session& TheSession();
inline Project& TheProject() {
    return TheSession().project;
}

// Element lookup in any database; nullptr when unknown.
ElementRecord* FindElement(const API_Guid& guid);
// Every operation that creates, changes or deletes an element calls this first: inside an undoable step the
// element's record as it was before the step is kept (once), so the step can be rolled back and undone.
void NoteElementChange(const API_Guid& guid);
const DatabaseRecord* FindDatabase(std::int32_t id);
const StoreyRecord* FindStorey(std::int16_t index);
const AttributeRecord* FindAttribute(std::int32_t type, std::int32_t index);

// Stores a new database with the next id (one above the highest) and a new guid; returns the stored record.
const DatabaseRecord& AddDatabaseRecord(DatabaseRecord record);

// What the project is made of changed (elements, attributes, storeys, library parts...): what is built from it,
// such as the 3D model, is built again. Every host operation that changes the project calls it; so must a test
// that changes the project's records directly.
void NoteProjectChange();
// Goes up at every change; with the project's identity it tells whether something built from the project is
// still current.
std::uint64_t ProjectRevision();

// True when a test switched the operation off; it then returns APIERR_NOTOFFERED.
bool SwitchedOff(std::string_view operation);

// The current window's database id (0 = floor plan).
std::int32_t CurrentDatabase();

} // namespace Host
