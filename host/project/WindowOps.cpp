#include "api/Windows.hpp"
#include "project/Project.hpp"

using namespace Host;

namespace {
DatabaseRecord* FindWritableDatabase(std::int32_t id) {
    for (auto& d : TheProject().databases)
        if (d.id == id)
            return &d;
    return nullptr;
}

// The database a window record names: by id, else by GUID; its type must match.
const DatabaseRecord* Resolve(const API_WindowInfo& w) {
    for (const auto& d : TheProject().databases)
        if (d.type == w.typeID && ((w.index != 0 && d.id == w.index) ||
                                   (w.index == 0 && !w.databaseUnId.IsNull() && d.guid == w.databaseUnId)))
            return &d;
    return nullptr;
}
} // namespace

GSErrCode HostGetCurrentWindow(API_WindowInfo* window) {
    if (SwitchedOff("HostGetCurrentWindow"))
        return APIERR_NOTOFFERED;
    if (window == nullptr)
        return APIERR_BADPARS;
    *window = TheProject().currentWindow;
    return NoError;
}

GSErrCode HostChangeWindow(const API_WindowInfo* window) {
    if (SwitchedOff("HostChangeWindow"))
        return APIERR_NOTOFFERED;
    if (window == nullptr)
        return APIERR_BADPARS;
    Project& project = TheProject();
    if (window->typeID == APIWind_FloorPlanID) {
        project.currentWindow = API_WindowInfo{APIWind_FloorPlanID, 0, {}};
        return NoError;
    }
    if (window->typeID == APIWind_3DModelID) {
        project.currentWindow = API_WindowInfo{APIWind_3DModelID, 0, {}};
        return NoError;
    }
    const DatabaseRecord* d = Resolve(*window);
    if (d == nullptr)
        return APIERR_BADDATABASE;
    project.currentWindow = API_WindowInfo{d->type, d->id, d->guid};
    return NoError;
}

GSErrCode HostGetDatabaseInfo(const API_DatabaseInfo* database, API_DatabaseDetails* details) {
    if (SwitchedOff("HostGetDatabaseInfo"))
        return APIERR_NOTOFFERED;
    if (database == nullptr || details == nullptr)
        return APIERR_BADPARS;
    if (database->typeID == APIWind_FloorPlanID) {
        *details = API_DatabaseDetails{GS::UniString("Planta Baixa", GS::CC_UTF8), {}, {}};
        return NoError;
    }
    const DatabaseRecord* d = Resolve(*database);
    if (d == nullptr)
        return APIERR_BADDATABASE;
    *details =
        API_DatabaseDetails{GS::UniString(d->name, GS::CC_UTF8), GS::UniString(d->ref, GS::CC_UTF8), d->linkedElement};
    return NoError;
}

GSErrCode HostGetWorksheetDatabases(std::vector<API_DatabaseInfo>* databases) {
    if (SwitchedOff("HostGetWorksheetDatabases"))
        return APIERR_NOTOFFERED;
    if (databases == nullptr)
        return APIERR_BADPARS;
    databases->clear();
    for (const auto& d : TheProject().databases)
        if (d.type == APIWind_WorksheetID)
            databases->push_back({d.type, d.id, d.guid});
    return NoError;
}

GSErrCode HostNewDatabase(API_DatabaseInfo* database, const GS::UniString& name, const GS::UniString& ref) {
    if (SwitchedOff("HostNewDatabase"))
        return APIERR_NOTOFFERED;
    if (database == nullptr || database->typeID != APIWind_WorksheetID)
        return APIERR_BADPARS;
    DatabaseRecord record;
    record.type = APIWind_WorksheetID;
    record.name = name.ToCStr(GS::CC_UTF8);
    record.ref = ref.ToCStr(GS::CC_UTF8);
    const DatabaseRecord& added = AddDatabaseRecord(std::move(record));
    *database = API_DatabaseInfo{added.type, added.id, added.guid};
    return NoError;
}

GSErrCode HostGetDrawingScale(std::int32_t* scale) {
    if (SwitchedOff("HostGetDrawingScale"))
        return APIERR_NOTOFFERED;
    if (scale == nullptr)
        return APIERR_BADPARS;
    std::int32_t id = CurrentDatabase();
    const DatabaseRecord* d = id == 0 ? nullptr : FindDatabase(id);
    *scale = d ? d->drawingScale : TheProject().floorPlanScale;
    return NoError;
}

GSErrCode HostSetDrawingScale(std::int32_t scale) {
    if (SwitchedOff("HostSetDrawingScale"))
        return APIERR_NOTOFFERED;
    if (scale <= 0)
        return APIERR_BADPARS;
    std::int32_t id = CurrentDatabase();
    if (DatabaseRecord* d = id == 0 ? nullptr : FindWritableDatabase(id))
        d->drawingScale = scale;
    else
        TheProject().floorPlanScale = scale;
    return NoError;
}
