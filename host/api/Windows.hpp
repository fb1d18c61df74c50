#pragma once
// Windows and their drawing databases: the floor plan, sections, elevations, interior elevations, worksheets.

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <vector>

using API_WindowTypeID = std::int32_t;
constexpr API_WindowTypeID APIWind_FloorPlanID = 1;
constexpr API_WindowTypeID APIWind_SectionID = 2;
constexpr API_WindowTypeID APIWind_3DModelID = 4;
constexpr API_WindowTypeID APIWind_ElevationID = 10;
constexpr API_WindowTypeID APIWind_InteriorElevationID = 11;
constexpr API_WindowTypeID APIWind_WorksheetID = 12;

// A window and the database it shows. Type 1 with every other field empty means the floor plan.
struct API_WindowInfo {
    API_WindowTypeID typeID = 0;
    std::int32_t index = 0; // database id inside the project; 0 for the floor plan
    API_Guid databaseUnId;  // the database's own GUID; null for the floor plan
    friend bool operator==(const API_WindowInfo&, const API_WindowInfo&) = default;
};
using API_DatabaseInfo = API_WindowInfo;

struct API_DatabaseDetails {
    GS::UniString name;
    GS::UniString ref;      // reference id (worksheets)
    API_Guid linkedElement; // the element that defines the view (section-type windows)
};

GSErrCode HostGetCurrentWindow(API_WindowInfo* window);
// Makes the window current: the floor plan for type 1 with empty fields, else the database given by its id or
// GUID (APIERR_BADDATABASE when there is none of that type).
GSErrCode HostChangeWindow(const API_WindowInfo* window);
GSErrCode HostGetDatabaseInfo(const API_DatabaseInfo* database, API_DatabaseDetails* details);
GSErrCode HostGetWorksheetDatabases(std::vector<API_DatabaseInfo>* databases);
// Creates a worksheet database (type 12) named name with reference id ref; fills database with its record.
GSErrCode HostNewDatabase(API_DatabaseInfo* database, const GS::UniString& name, const GS::UniString& ref);
// Scale denominator of the current database (100 = 1:100).
GSErrCode HostGetDrawingScale(std::int32_t* scale);
GSErrCode HostSetDrawingScale(std::int32_t scale);

// Zooms the current window to the elements (recorded); APIERR_BADID when one is unknown.
GSErrCode HostZoomToElements(const std::vector<API_Guid>& guids);
// Shows every element in the 3D window (recorded).
GSErrCode HostShowAllIn3D();
// Whether the current 3D projection is a perspective (otherwise an axonometry).
GSErrCode HostGet3DProjection(bool* isPerspective);
