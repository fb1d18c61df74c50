#pragma once

// Parameter lists of library parts and placed objects: handles of fixed-size API_AddParType records, back to back.

#include "api/Memory.hpp"

#include <cstdint>

enum API_AddParID : std::int32_t {
    APIParT_Integer = 1,
    APIParT_Length = 2,
    APIParT_Angle = 3, // radians
    APIParT_RealNum = 4,
    APIParT_LightSw = 5,
    APIParT_ColRGB = 6,
    APIParT_Intens = 7,
    APIParT_LineTyp = 8,
    APIParT_Mater = 9,
    APIParT_FillPat = 10,
    APIParT_PenCol = 11,
    APIParT_CString = 12,
    APIParT_Boolean = 13,
    APIParT_Separator = 14,
    APIParT_Title = 15,
    APIParT_BuildingMaterial = 16,
    APIParT_Profile = 17,
    APIParT_Dictionary = 18,
};

inline constexpr std::int16_t API_ParSimple = 0;
inline constexpr std::int16_t API_ParArray = 2;

inline constexpr std::int16_t API_ParFlg_Child = 0x01;
inline constexpr std::int16_t API_ParFlg_BoldName = 0x02;
inline constexpr std::int16_t API_ParFlg_Unique = 0x04;
inline constexpr std::int16_t API_ParFlg_SHidden = 0x08;
inline constexpr std::int16_t API_ParFlg_Open = 0x20;
inline constexpr std::int16_t API_ParFlg_Disabled = 0x40;
inline constexpr std::int16_t API_ParFlg_Hidden = 0x80;
// The flags of a title row as the host lays titles out: bold name, open.
inline constexpr std::int16_t API_ParFlg_TitleRow = API_ParFlg_BoldName | API_ParFlg_Open;

inline constexpr int API_NameLen = 32;
inline constexpr int API_UAddParStrLen = 256;
inline constexpr int API_UAddParDescLen = 256;

// One parameter, 1600 bytes. `value.array` of an array parameter is a handle owned by the record: a real array holds
// dim1 x dim2 doubles row by row, a text array consecutive 0-terminated UTF-16 strings.
struct API_AddParType {
    API_AddParID typeID = APIParT_RealNum;
    std::int16_t index = 0;
    std::int16_t typeMod = API_ParSimple;
    char name[API_NameLen] = {};
    char16_t uDescname[API_UAddParDescLen] = {};
    std::int32_t dim1 = 0;
    std::int32_t dim2 = 0;
    std::int16_t flags = 0;
    std::int16_t filler[3] = {};
    union Value {
        double real;
        char16_t uStr[API_UAddParStrLen];
        GSHandle array;
    } value = {};
    char reserved[520] = {};
};
static_assert(sizeof(API_AddParType) == 1600, "parameter records are 1600 bytes");

// A parameter list travels as API_AddParType** (a host handle of records); these convert for the BM functions.
inline GSHandle AddParsAsHandle(API_AddParType** addPars) {
    return reinterpret_cast<GSHandle>(addPars);
}
inline API_AddParType** HandleAsAddPars(GSHandle handle) {
    return reinterpret_cast<API_AddParType**>(handle);
}

// Frees a parameter list with every array handle of its records; the handle becomes null.
void HostDisposeAddPars(API_AddParType*** addPars);
