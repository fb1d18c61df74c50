#include "library/ParameterValues.hpp"

#include "api/GSUniString.hpp"
#include "library/ParameterSection.hpp"
#include "project/MemoCodecs.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace HostLibrary {
namespace {

std::string Utf8Of(const char16_t* units, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && units[length] != 0)
        ++length;
    return GS::Utf16ToUtf8(std::u16string_view(units, length));
}

void PutUnits(const std::string& text, char16_t* buffer, std::size_t capacity) {
    const std::u16string units = GS::Utf8ToUtf16(text);
    const std::size_t count = std::min(units.size(), capacity - 1);
    std::copy_n(units.data(), count, buffer);
    buffer[count] = 0;
}

} // namespace

Host::Value AddParsToValue(API_AddParType** addPars) {
    Host::Value list = Host::Value::MakeArray();
    const std::int64_t count = BMGetHandleSize(AddParsAsHandle(addPars)) / std::int64_t(sizeof(API_AddParType));
    for (std::int64_t i = 0; i < count; ++i) {
        const API_AddParType& record = (*addPars)[i];
        Host::Value p = Host::Value::MakeObject();
        p["name"] = std::string(record.name, strnlen(record.name, sizeof(record.name)));
        p["type"] = static_cast<int>(record.typeID);
        p["index"] = static_cast<int>(record.index);
        p["flags"] = static_cast<int>(record.flags);
        if (record.uDescname[0] != 0)
            p["description"] = Utf8Of(record.uDescname, API_UAddParDescLen);
        if (record.typeMod == API_ParArray) {
            p["dim1"] = static_cast<int>(record.dim1);
            p["dim2"] = static_cast<int>(record.dim2);
            Host::Value items = Host::Value::MakeArray();
            const GSSize size = BMGetHandleSize(record.value.array);
            if (record.typeID == APIParT_CString) {
                const char16_t* units =
                    reinterpret_cast<const char16_t*>(record.value.array ? *record.value.array : nullptr);
                const std::size_t unitCount = static_cast<std::size_t>(size / 2);
                for (std::size_t at = 0; at < unitCount;) {
                    std::size_t end = at;
                    while (end < unitCount && units[end] != 0)
                        ++end;
                    items.Push(GS::Utf16ToUtf8(std::u16string_view(units + at, end - at)));
                    at = end + 1;
                }
            } else {
                for (GSSize k = 0; k < size / 8; ++k) {
                    double value = 0;
                    std::memcpy(&value, *record.value.array + k * 8, 8);
                    items.Push(value);
                }
            }
            p[record.value.array == nullptr ? "noValues" : "values"] =
                record.value.array == nullptr ? Host::Value(true) : items;
        } else if (record.typeID == APIParT_CString) {
            p["text"] = Utf8Of(record.value.uStr, API_UAddParStrLen);
        } else {
            p["value"] = record.value.real;
        }
        list.Push(std::move(p));
    }
    return list;
}

GSErrCode LoadAddPars(const Host::Value& value, API_AddParType**& addPars) {
    addPars = nullptr;
    if (!value.IsArray())
        return APIERR_BADPARS;
    const Host::Value::Array& items = value.AsArray();
    API_AddParType** list =
        HandleAsAddPars(BMAllocateHandle(GSSize(items.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    if (list == nullptr)
        return APIERR_MEMFULL;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Host::Value& p = items[i];
        API_AddParType& record = (*list)[i];
        if (!p.IsObject() || !p["name"].IsString()) {
            HostDisposeAddPars(&list);
            return APIERR_BADPARS;
        }
        const std::string name = p["name"].AsString();
        std::memcpy(record.name, name.data(), std::min(name.size(), sizeof(record.name) - 1));
        record.typeID = static_cast<API_AddParID>(p["type"].AsInt(APIParT_RealNum));
        record.index = static_cast<std::int16_t>(p["index"].AsInt());
        record.flags = static_cast<std::int16_t>(p["flags"].AsInt());
        PutUnits(p["description"].AsString(), record.uDescname, API_UAddParDescLen);
        if (p.Has("dim1")) {
            record.typeMod = API_ParArray;
            // Sizes are checked against the values before anything is allocated or walked by them.
            const auto dim1 = p["dim1"].AsInt(), dim2 = p["dim2"].AsInt();
            if (dim1 < 0 || dim2 < 0 || dim1 > INT32_MAX || dim2 > INT32_MAX) {
                HostDisposeAddPars(&list);
                return APIERR_BADPARS;
            }
            record.dim1 = static_cast<std::int32_t>(dim1);
            record.dim2 = static_cast<std::int32_t>(dim2);
            if (p["noValues"].AsBool())
                continue;
            const Host::Value::Array& values = p["values"].AsArray();
            if (values.size() != static_cast<std::uint64_t>(DeclaredArrayValues(record.dim1, record.dim2))) {
                HostDisposeAddPars(&list);
                return APIERR_BADPARS;
            }
            std::u16string units;
            if (record.typeID == APIParT_CString) {
                for (const Host::Value& text : values)
                    units += GS::Utf8ToUtf16(text.AsString()) + u'\0';
            }
            const GSSize size = record.typeID == APIParT_CString ? GSSize(units.size() * 2) : GSSize(values.size() * 8);
            record.value.array = BMAllocateHandle(size, ALLOCATE_CLEAR, 0);
            if (record.value.array == nullptr) {
                HostDisposeAddPars(&list);
                return APIERR_MEMFULL;
            }
            if (record.typeID == APIParT_CString) {
                std::memcpy(*record.value.array, units.data(), units.size() * 2);
            } else {
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const double number = values[k].AsNumber();
                    std::memcpy(*record.value.array + k * 8, &number, 8);
                }
            }
            // A text holding a 0 would read back as two.
            if (!ArrayValuesFit(record)) {
                HostDisposeAddPars(&list);
                return APIERR_BADPARS;
            }
        } else if (record.typeID == APIParT_CString) {
            PutUnits(p["text"].AsString(), record.value.uStr, API_UAddParStrLen);
        } else {
            record.value.real = p["value"].AsNumber();
        }
    }
    addPars = list;
    return NoError;
}

bool AddParsFromValue(const Host::Value& value, API_AddParType**& addPars) {
    return LoadAddPars(value, addPars) == NoError;
}

void RegisterParameterMemoCodec() {
    Host::MemoCodec codec;
    codec.mask = APIMemoMask_AddPars;
    codec.name = "params";
    codec.load = [](const Host::Value& stored, API_ElementMemo& memo) -> GSErrCode {
        API_AddParType** list = nullptr;
        if (const GSErrCode err = LoadAddPars(stored, list); err != NoError)
            return err;
        memo.params = list;
        return NoError;
    };
    codec.store = [](const API_ElementMemo& memo, Host::Value& stored, bool& present) -> GSErrCode {
        present = memo.params != nullptr;
        if (present)
            stored = AddParsToValue(memo.params);
        return NoError;
    };
    codec.dispose = [](API_ElementMemo& memo) { HostDisposeAddPars(&memo.params); };
    Host::RegisterMemoCodec(std::move(codec));
}

} // namespace HostLibrary

namespace {
// The element memo keeps parameter lists through this codec from the moment the host library is loaded.
const bool parameterCodecRegistered = (HostLibrary::RegisterParameterMemoCodec(), true);
} // namespace
