#pragma once
// Placed-parameter sessions: the parameters of one placed Object or Lamp are opened, changed one by one by name,
// and read back as a whole list with the part's sizes A and B; the caller then writes the list with
// HostChangeElement. One session at a time; sessions change nothing in the project by themselves.

#include "api/Elements.hpp"
#include "api/ParameterList.hpp"

struct API_ParamOwnerType {
    API_ElemTypeID typeID = API_ZombieElemID;
    API_Guid guid;
};

// A number, or a text when uStrValue is set (UTF-16, 0-terminated). The name is compared byte for byte with the
// list's names, at most API_NameLen - 1 bytes of it.
struct API_ChangeParamType {
    char name[API_NameLen] = {};
    double realValue = 0.0;
    const char16_t* uStrValue = nullptr;
};

struct API_GetParamsType {
    API_AddParType** params = nullptr; // the caller's, released with HostDisposeAddPars
    double a = 0.0;
    double b = 0.0;
};

// APIERR_BADID for an unknown GUID, APIERR_BADPARS when the element is not an Object or Lamp of that type or has no
// parameter list, APIERR_REFUSEDCMD while another session is open.
GSErrCode HostOpenParameters(const API_ParamOwnerType& owner);
// APIERR_GENERAL without an open session; APIERR_BADPARS for an unknown name, a text for a parameter that is not a
// text (or a number for one that is), an array, a title or a separator.
GSErrCode HostChangeParameter(const API_ChangeParamType& change);
// The list as changed so far, with A and B (a fixture's size rule may derive them from the parameters).
GSErrCode HostGetActParameters(API_GetParamsType* result);
GSErrCode HostCloseParameters();
