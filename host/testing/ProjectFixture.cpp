#include "testing/ProjectFixture.hpp"

#include "project/Json.hpp"
#include "project/ProjectFile.hpp"

#include <algorithm>

namespace Host::Fixture {

void NewProject() {
    TheSession() = Session{};
}

void AddStorey(std::int16_t index, double level, const std::string& name) {
    auto& storeys = TheProject().storeys;
    storeys.push_back({index, level, name});
    std::sort(storeys.begin(), storeys.end(), [](auto& a, auto& b) { return a.index < b.index; });
    NoteProjectChange();
}

void SetCurrentStorey(std::int16_t index) {
    TheProject().currentStorey = index;
}

API_AttributeIndex AddLayer(const std::string& name, std::int32_t flags) {
    Value fields = Value::MakeObject();
    fields["flags"] = flags;
    return AddAttribute(1, name, fields);
}

API_AttributeIndex AddAttribute(std::int32_t type, const std::string& name, Value fields, Value defs) {
    auto& model = TheProject().model;
    std::int32_t index = model.highestAttributeIndex[type];
    for (const auto& a : model.attributes)
        if (a.type == type)
            index = std::max(index, a.index);
    AttributeRecord r;
    r.type = type;
    r.index = index + 1;
    r.name = name;
    r.fields = fields.IsObject() ? std::move(fields) : Value::MakeObject();
    r.defs = std::move(defs);
    model.highestAttributeIndex[type] = r.index;
    model.attributes.push_back(r);
    NoteProjectChange();
    return r.index;
}

void SetLayerFlags(API_AttributeIndex layer, std::int32_t flags) {
    for (auto& a : TheProject().model.attributes)
        if (a.type == 1 && a.index == layer)
            a.fields["flags"] = flags;
    NoteProjectChange();
}

API_Guid AddElement(const ElementSpec& spec) {
    UndoableState& model = TheProject().model;
    ElementRecord r;
    r.head.typeID = spec.type;
    do
        r.head.guid = GS::NewGuid();
    while (model.elements.contains(r.head.guid));
    r.head.floorInd = spec.storey;
    r.head.layer = spec.layer;
    r.database = spec.database;
    r.fields = spec.fields.IsNull() ? Value::MakeObject() : spec.fields;
    r.memo = spec.memo;
    r.hotlinked = spec.hotlinked;
    r.reservedByOther = spec.reservedByOther;
    r.renovationHidden = spec.renovationHidden;
    r.serial = model.nextSerial++;
    NoteElementChange(r.head.guid);
    model.elements.emplace(r.head.guid, r);
    NoteProjectChange();
    return r.head.guid;
}

API_Guid AddSectionElement(const API_Guid& parent, std::int32_t database) {
    const ElementRecord* p = Element(parent);
    ElementSpec spec;
    spec.type = API_SectElemID;
    spec.database = database;
    if (p) {
        spec.storey = p->head.floorInd;
        spec.layer = p->head.layer;
        spec.fields["parentType"] = p->head.typeID;
    }
    spec.fields["parentGuid"] = parent.ToString();
    return AddElement(spec);
}

std::int32_t AddDatabase(API_WindowTypeID type, const std::string& name, const API_Guid& linkedElement,
                         const std::string& ref) {
    DatabaseRecord r;
    r.type = type;
    r.name = name;
    r.ref = ref;
    r.linkedElement = linkedElement;
    return AddDatabaseRecord(std::move(r)).id;
}

void SetCurrentWindow(API_WindowTypeID type, std::int32_t database) {
    Project& project = TheProject();
    if (type == APIWind_FloorPlanID || type == APIWind_3DModelID) {
        project.currentWindow = API_WindowInfo{type, 0, {}};
        return;
    }
    const DatabaseRecord* d = FindDatabase(database);
    project.currentWindow = API_WindowInfo{type, database, d ? d->guid : API_Guid{}};
}

void Select(const std::vector<API_Guid>& guids) {
    TheProject().selection = guids;
}

const ElementRecord* Element(const API_Guid& guid) {
    return FindElement(guid);
}

std::vector<API_Guid> Elements(API_ElemTypeID type) {
    std::vector<const ElementRecord*> found;
    for (const auto& [guid, e] : TheProject().model.elements)
        if (type == 0 || e.head.typeID == type)
            found.push_back(&e);
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
    std::vector<API_Guid> guids;
    for (auto* e : found)
        guids.push_back(e->head.guid);
    return guids;
}

std::vector<std::string> UndoNames() {
    std::vector<std::string> names;
    for (const auto& e : TheSession().undo)
        names.push_back(e.name);
    return names;
}

const std::vector<std::string>& StepNames() {
    return TheSession().stepNames;
}
const std::vector<std::string>& FailedSteps() {
    return TheSession().failedSteps;
}

bool Undo() {
    Session& s = TheSession();
    if (s.undo.empty())
        return false;
    UndoEntry entry = std::move(s.undo.back());
    s.undo.pop_back();
    ExchangeStepChanges(s.project.model, entry.changes);
    NoteProjectChange();
    s.redo.push_back(std::move(entry));
    return true;
}

bool Redo() {
    Session& s = TheSession();
    if (s.redo.empty())
        return false;
    UndoEntry entry = std::move(s.redo.back());
    s.redo.pop_back();
    ExchangeStepChanges(s.project.model, entry.changes);
    NoteProjectChange();
    s.undo.push_back(std::move(entry));
    return true;
}

void SwitchOff(const std::string& operation, bool off) {
    if (off)
        TheSession().switchedOff.insert(operation);
    else
        TheSession().switchedOff.erase(operation);
}

std::string ProjectJson() {
    return Json::Write(ProjectFile::ToJson(TheProject()));
}

bool LoadProjectJson(const std::string& text, std::string& error) {
    Value json;
    if (!Json::Read(text, json, error))
        return false;
    Project project;
    if (!ProjectFile::FromJson(json, project, error))
        return false;
    TheProject() = std::move(project);
    return true;
}

} // namespace Host::Fixture
