#include "LibraryParts/ParameterLists.hpp"

#include "LibraryParts/Utf16Text.hpp"
#include "Photometry/ContractWriter.hpp"

#include <algorithm>
#include <cstring>
#include <map>

namespace Kandelor::Archicad {
namespace {

using Photometry::ContractParameter;
using Photometry::ContractParameterType;

constexpr double kPi = 3.141592653589793;
constexpr std::size_t kRecordSize = sizeof(API_AddParType);

std::string RecordName(const API_AddParType& record) {
    return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

std::string UnitsToUtf8(const char16_t* units, std::size_t maxUnits) {
    std::size_t length = 0;
    while (length < maxUnits && units[length] != 0)
        ++length;
    return Utf16ToUtf8(std::u16string_view(units, length));
}

// Copies at most `capacity` - 1 units of `text`, never half a surrogate pair, and terminates.
void PutUnits(const std::u16string& text, char16_t* buffer, std::size_t capacity) {
    const std::size_t count = Utf16CutLength(text, capacity - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
}

// The contract types that hold one number, with the host type each is stored as. A pen stored is read back as a
// plain number, as is any other host type.
struct NumberType {
    ContractParameterType contract;
    API_AddParID host;
    bool readBack;
};

constexpr NumberType kNumberTypes[] = {
    {ContractParameterType::Integer, APIParT_Integer, true}, {ContractParameterType::Real, APIParT_RealNum, true},
    {ContractParameterType::Length, APIParT_Length, true},   {ContractParameterType::Angle, APIParT_Angle, true},
    {ContractParameterType::Boolean, APIParT_Boolean, true}, {ContractParameterType::Pen, APIParT_PenCol, false},
};

const NumberType* FindNumberType(ContractParameterType type) {
    for (const NumberType& number : kNumberTypes)
        if (number.contract == type)
            return &number;
    return nullptr;
}

ContractParameterType ReadNumberType(API_AddParID host) {
    for (const NumberType& number : kNumberTypes)
        if (number.readBack && number.host == host)
            return number.contract;
    return ContractParameterType::Real;
}

ContractParameter ReadRecord(const API_AddParType& record) {
    ContractParameter parameter;
    parameter.name = RecordName(record);
    parameter.hidden = (record.flags & API_ParFlg_Hidden) != 0;
    if (record.typeMod != API_ParArray) {
        if (record.typeID == APIParT_CString) {
            parameter.type = ContractParameterType::String;
            parameter.text = UnitsToUtf8(record.value.uStr, API_UAddParStrLen);
        } else {
            parameter.type = ReadNumberType(record.typeID);
            parameter.value =
                parameter.type == ContractParameterType::Angle ? record.value.real * 180.0 / kPi : record.value.real;
        }
        return parameter;
    }
    parameter.rows = record.dim1;
    parameter.columns = record.dim2;
    const GSHandle array = record.value.array;
    if (array == nullptr) {
        parameter.type = ContractParameterType::Real;
        return parameter;
    }
    const std::int64_t count = std::int64_t(record.dim1) * std::max<std::int64_t>(record.dim2, 1);
    const std::int64_t size = BMGetHandleSize(array);
    if (record.typeID == APIParT_CString) {
        parameter.type = ContractParameterType::StringArray;
        const char16_t* units = reinterpret_cast<const char16_t*>(*array);
        const std::size_t unitCount = static_cast<std::size_t>(size / 2);
        std::size_t at = 0;
        while (std::int64_t(parameter.texts.size()) < count && at < unitCount) {
            std::size_t end = at;
            while (end < unitCount && units[end] != 0)
                ++end;
            parameter.texts.push_back(Utf16ToUtf8(std::u16string_view(units + at, end - at)));
            at = end + 1;
        }
    } else {
        parameter.type = ContractParameterType::RealArray;
        const std::int64_t take = std::max<std::int64_t>(0, std::min(count, size / 8));
        parameter.values.resize(static_cast<std::size_t>(take));
        if (take > 0)
            std::memcpy(parameter.values.data(), *array, static_cast<std::size_t>(take) * 8);
    }
    return parameter;
}

bool IsOverrideSurfaces(const std::string& name) {
    return name == "overrideSurfaces";
}

} // namespace

std::int64_t CountAddPars(API_AddParType** handle) {
    return handle == nullptr ? 0 : BMGetHandleSize(AddParsAsHandle(handle)) / static_cast<std::int64_t>(kRecordSize);
}

API_AddParType* AddParAt(API_AddParType** handle, std::int64_t i) {
    return *handle + i;
}

const std::vector<std::string>& ContractParameterNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const ContractParameter& parameter :
             Photometry::WriteContractParameters(Photometry::IesPhotometry{}, Photometry::LuminaireSettings{}))
            list.push_back(parameter.name);
        list.push_back("kdColourRendering");
        return list;
    }();
    return names;
}

bool IsContractParameterName(const char* name) {
    if (name == nullptr)
        return false;
    const std::vector<std::string>& names = ContractParameterNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<ContractParameter> ConvertAddPars(API_AddParType** handle, const std::function<bool(const char*)>& filter) {
    std::vector<ContractParameter> parameters;
    const std::int64_t count = CountAddPars(handle);
    for (std::int64_t i = 0; i < count; ++i) {
        const API_AddParType& record = *AddParAt(handle, i);
        const std::string name = RecordName(record);
        if (filter(name.c_str()))
            parameters.push_back(ReadRecord(record));
    }
    return parameters;
}

std::vector<ContractParameter> FromAddPars(API_AddParType** handle) {
    return ConvertAddPars(handle, [](const char* name) { return IsContractParameterName(name); });
}

std::vector<ContractParameter> FromAddPars(API_AddParType** handle, const std::vector<std::string>& names) {
    return ConvertAddPars(
        handle, [&names](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); });
}

void ToAddPar(const ContractParameter& parameter, API_AddParType& record) {
    const std::size_t nameLength = std::min(parameter.name.size(), sizeof(record.name) - 1);
    std::memcpy(record.name, parameter.name.data(), nameLength);
    record.name[nameLength] = 0;
    PutUnits(Utf8ToUtf16(parameter.description), record.uDescname, API_UAddParDescLen);
    record.flags = parameter.hidden ? API_ParFlg_Hidden : 0;
    record.typeMod = API_ParSimple;
    if (const NumberType* number = FindNumberType(parameter.type)) {
        record.typeID = number->host;
        record.value.real =
            parameter.type == ContractParameterType::Angle ? parameter.value * kPi / 180.0 : parameter.value;
        return;
    }
    switch (parameter.type) {
    case ContractParameterType::String:
        record.typeID = APIParT_CString;
        PutUnits(Utf8ToUtf16(parameter.text), record.value.uStr, API_UAddParStrLen);
        break;
    case ContractParameterType::RealArray: {
        record.typeID = APIParT_RealNum;
        record.typeMod = API_ParArray;
        record.dim1 = parameter.rows;
        record.dim2 = parameter.columns;
        record.value.array =
            BMAllocateHandle(static_cast<std::int64_t>(parameter.values.size() * 8), ALLOCATE_CLEAR, 0);
        if (record.value.array != nullptr && !parameter.values.empty())
            std::memcpy(*record.value.array, parameter.values.data(), parameter.values.size() * 8);
        break;
    }
    case ContractParameterType::StringArray: {
        record.typeID = APIParT_CString;
        record.typeMod = API_ParArray;
        record.dim1 = static_cast<std::int32_t>(parameter.texts.size());
        record.dim2 = 1;
        std::u16string units;
        for (const std::string& text : parameter.texts) {
            std::u16string converted = Utf8ToUtf16(text);
            converted.resize(Utf16CutLength(converted, API_UAddParStrLen - 1));
            units += converted;
            units += u'\0';
        }
        record.value.array = BMAllocateHandle(static_cast<std::int64_t>(units.size() * 2), ALLOCATE_CLEAR, 0);
        if (record.value.array != nullptr && !units.empty())
            std::memcpy(*record.value.array, units.data(), units.size() * 2);
        break;
    }
    case ContractParameterType::Title:
        record.typeID = APIParT_Title;
        record.flags = API_ParFlg_TitleRow;
        break;
    default: // the number types, written above
        break;
    }
}

std::vector<std::string> ApplyContractParameters(API_AddParType** handle,
                                                 const std::vector<ContractParameter>& parameters) {
    std::vector<std::string> missing;
    for (const ContractParameter& parameter : parameters) {
        API_AddParType* record = FindAddParByName(handle, parameter.name.c_str());
        if (record == nullptr) {
            missing.push_back(parameter.name);
            continue;
        }
        if (record->typeMod == API_ParArray)
            BMKillHandle(&record->value.array);
        const std::int16_t index = record->index;
        const std::int16_t flags = record->flags;
        *record = API_AddParType{};
        ToAddPar(parameter, *record);
        record->index = index;
        record->flags = flags;
    }
    return missing;
}

bool IsSurfaceParameterName(const std::string& name) {
    static const char* const kStandard[] = {"overrideSurfaces", "symFill", "symFillPen", "symBackPen",
                                            "symRep",           "useMVO",  "showAxis",   "seoSplit"};
    if (name.rfind("mat", 0) == 0 &&
        std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return std::find(std::begin(kStandard), std::end(kStandard), name) != std::end(kStandard);
}

void SortAddParsByContract(API_AddParType** handle, const std::vector<ContractParameter>& parameters) {
    const std::int64_t count = CountAddPars(handle);
    if (count == 0)
        return;
    std::map<std::string, std::int64_t> contractPosition;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        contractPosition[parameters[i].name] = static_cast<std::int64_t>(i);

    struct Entry {
        int group = 0;
        std::int64_t rank = 0;
        API_AddParType record;
    };
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Entry& entry = entries[static_cast<std::size_t>(i)];
        entry.record = *AddParAt(handle, i);
        const std::string name = RecordName(entry.record);
        const auto contract = contractPosition.find(name);
        if (contract != contractPosition.end()) {
            entry.group = (entry.record.flags & API_ParFlg_Hidden) != 0 ? 3 : 1;
            entry.rank = contract->second;
            if (entry.record.typeID != APIParT_Title)
                entry.record.flags |= API_ParFlg_Child;
        } else if (IsSurfaceParameterName(name)) {
            entry.group = 2;
            entry.rank = IsOverrideSurfaces(name) ? 0 : i + 1;
            entry.record.flags |= API_ParFlg_Child;
        } else {
            entry.group = 0;
            entry.rank = i;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.group != b.group ? a.group < b.group : a.rank < b.rank;
    });
    for (std::int64_t i = 0; i < count; ++i)
        *AddParAt(handle, i) = entries[static_cast<std::size_t>(i)].record;
}

std::string ToUtf8(const GS::UniString& text) {
    return Utf16ToUtf8(text.ToUStr());
}

GS::UniString ToUniString(const std::string& text) {
    return GS::UniString(Utf8ToUtf16(text));
}

void CopyToUcsBuffer(const GS::UniString& text, char16_t* buffer, int n) {
    if (buffer != nullptr && n >= 1)
        PutUnits(text.ToUStr(), buffer, static_cast<std::size_t>(n));
}

API_AddParType* FindAddParByName(API_AddParType** handle, const char* name) {
    const std::int64_t count = CountAddPars(handle);
    for (std::int64_t i = 0; i < count; ++i)
        if (RecordName(*AddParAt(handle, i)) == name)
            return AddParAt(handle, i);
    return nullptr;
}

} // namespace Kandelor::Archicad
