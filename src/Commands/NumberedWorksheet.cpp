/*
 * Creates worksheets whose reference id is a prefix plus the first free number. The ids of the
 * existing worksheets are gathered, FreeWorksheetReference picks the first one not in use, and
 * CreateNumberedWorksheet creates the database from the floor plan, makes it current and sets its
 * scale.
 */
#include "Commands/NumberedWorksheet.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/Windows.hpp"

#include <vector>

namespace Kandelor::Commands {

namespace {

// Name and id are cut to this many UTF-16 units before they reach the host.
constexpr std::size_t MaxNameUnits = 255;

GS::UniString Cut(const GS::UniString& text) {
    std::u16string units = text.ToUStr();
    if (units.size() > MaxNameUnits) {
        units.resize(MaxNameUnits);
        // If the cut ends on a high surrogate, that unit is dropped as well, so a 256-unit text
        // with a pair in its last two units becomes 254 units.
        if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
            units.pop_back(); // never half a character
    }
    return GS::UniString(units);
}

// A worksheet whose details cannot be read contributes no id, so its number can be offered again.
std::set<std::string> WorksheetReferences() {
    std::set<std::string> ids;
    std::vector<API_DatabaseInfo> databases;
    if (HostGetWorksheetDatabases(&databases) != NoError)
        return ids;
    for (const API_DatabaseInfo& database : databases) {
        API_DatabaseDetails details;
        if (HostGetDatabaseInfo(&database, &details) == NoError)
            ids.insert(Utf8FromUniString(details.ref));
    }
    return ids;
}

} // namespace

std::optional<std::string> FreeWorksheetReference(const std::string& prefix, const std::set<std::string>& taken) {
    for (int n = 1; n <= 999; ++n) {
        std::string number = std::to_string(n);
        // Numbers below 10 get a leading zero, giving UGR01 to UGR09 and then UGR10 to UGR999;
        // with UGR01 and UGR02 taken, the result is UGR03.
        std::string candidate = prefix + (number.size() < 2 ? "0" + number : number);
        if (!taken.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

GSErrCode CreateNumberedWorksheet(const std::string& prefix, const GS::UniString& name, std::string& referenceId) {
    API_WindowInfo floorPlan;
    floorPlan.typeID = APIWind_FloorPlanID;
    if (GSErrCode err = HostChangeWindow(&floorPlan); err != NoError)
        return err;
    std::optional<std::string> free = FreeWorksheetReference(prefix, WorksheetReferences());
    if (!free) {
        // A worksheet without a reference id would be lost among the others: refuse instead.
        Log::ReportAlert("As referencias " + prefix + "01 a " + prefix +
                         "999 das Folhas de Trabalho ja estao todas em uso: apague ou renomeie alguma e repita.");
        return APIERR_GENERAL;
    }
    referenceId = *free;
    API_DatabaseInfo database;
    database.typeID = APIWind_WorksheetID;
    if (GSErrCode err = HostNewDatabase(&database, Cut(name), Cut(GS::UniString(referenceId, GS::CC_UTF8)));
        err != NoError)
        return err;
    if (GSErrCode err = HostChangeWindow(&database); err != NoError)
        return err;
    HostSetDrawingScale(50);
    return NoError;
}

} // namespace Kandelor::Commands
