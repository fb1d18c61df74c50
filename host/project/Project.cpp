#include "project/Project.hpp"

#include "api/GSGuid.hpp"

#include <algorithm>
#include <new>

namespace Host {

bool operator==(const ElementRecord& a, const ElementRecord& b) {
    return a.head.typeID == b.head.typeID && a.head.guid == b.head.guid && a.head.floorInd == b.head.floorInd &&
           a.head.layer == b.head.layer && a.database == b.database && a.serial == b.serial && a.fields == b.fields &&
           a.memo == b.memo && a.hotlinked == b.hotlinked && a.reservedByOther == b.reservedByOther &&
           a.renovationHidden == b.renovationHidden;
}

bool operator==(const AttributeRecord& a, const AttributeRecord& b) {
    return a.type == b.type && a.index == b.index && a.name == b.name && a.fields == b.fields && a.defs == b.defs;
}

bool operator==(const UndoableState& a, const UndoableState& b) {
    return a.elements == b.elements && a.nextSerial == b.nextSerial && a.attributes == b.attributes &&
           a.highestAttributeIndex == b.highestAttributeIndex && a.areas == b.areas;
}

namespace {

std::uint64_t& Revision() {
    static std::uint64_t revision = 0;
    return revision;
}

} // namespace

std::uint64_t NewProjectIdentity() {
    static std::uint64_t next = 0;
    return ++next;
}

void NoteProjectChange() {
    ++Revision();
}

std::uint64_t ProjectRevision() {
    return Revision();
}

Session& TheSession() {
    static Session session;
    return session;
}

ElementRecord* FindElement(const API_Guid& guid) {
    auto& elements = TheProject().model.elements;
    auto it = elements.find(guid);
    return it == elements.end() ? nullptr : &it->second;
}

void NoteElementChange(const API_Guid& guid) {
    Session& session = TheSession();
    if (!session.insideStep)
        return;
    auto [it, inserted] = session.step.elements.try_emplace(guid);
    if (inserted)
        if (const ElementRecord* record = FindElement(guid))
            it->second = *record;
}

StepChanges BeginStepChanges(const UndoableState& model) {
    StepChanges changes;
    changes.nextSerial = model.nextSerial;
    changes.attributes = model.attributes;
    changes.highestAttributeIndex = model.highestAttributeIndex;
    changes.areas = model.areas;
    return changes;
}

void ExchangeStepChanges(UndoableState& model, StepChanges& changes) {
    for (auto& [guid, record] : changes.elements) {
        std::optional<ElementRecord> current;
        if (auto node = model.elements.extract(guid))
            current = std::move(node.mapped());
        if (record)
            model.elements.emplace(guid, std::move(*record));
        record = std::move(current);
    }
    std::swap(model.nextSerial, changes.nextSerial);
    std::swap(model.attributes, changes.attributes);
    std::swap(model.highestAttributeIndex, changes.highestAttributeIndex);
    std::swap(model.areas, changes.areas);
}

const DatabaseRecord* FindDatabase(std::int32_t id) {
    for (const auto& d : TheProject().databases)
        if (d.id == id)
            return &d;
    return nullptr;
}

const DatabaseRecord& AddDatabaseRecord(DatabaseRecord record) {
    Project& project = TheProject();
    record.id = 0;
    for (const auto& d : project.databases)
        record.id = std::max(record.id, d.id);
    ++record.id;
    record.guid = GS::NewGuid();
    project.databases.push_back(std::move(record));
    return project.databases.back();
}

const StoreyRecord* FindStorey(std::int16_t index) {
    for (const auto& s : TheProject().storeys)
        if (s.index == index)
            return &s;
    return nullptr;
}

const AttributeRecord* FindAttribute(std::int32_t type, std::int32_t index) {
    for (const auto& a : TheProject().model.attributes)
        if (a.type == type && a.index == index)
            return &a;
    return nullptr;
}

bool SwitchedOff(std::string_view operation) {
    const auto& off = TheSession().switchedOff;
    if (off.contains("throw:" + std::string(operation)))
        throw std::bad_alloc(); // the host out of memory in the middle of an operation
    return off.contains(operation);
}

std::int32_t CurrentDatabase() {
    const API_WindowInfo& w = TheProject().currentWindow;
    return w.typeID == APIWind_FloorPlanID ? 0 : w.index;
}

} // namespace Host
