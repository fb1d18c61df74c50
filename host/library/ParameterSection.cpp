#include "library/ParameterSection.hpp"

#include "gs/Utf8.hpp"
#include "library/LittleEndian.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

namespace HostLibrary {
namespace {

constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kRecordSize = sizeof(API_AddParType);

template <typename T> void Put(std::string& out, T value) {
    PutLittleEndian(out, value);
}

template <typename T> bool Get(std::string_view bytes, std::size_t& at, T& value) {
    return GetLittleEndian(bytes, at, value);
}

std::int64_t CountOf(API_AddParType** addPars) {
    return BMGetHandleSize(AddParsAsHandle(addPars)) / static_cast<std::int64_t>(kRecordSize);
}

API_AddParType* Records(API_AddParType** addPars) {
    return *addPars;
}

// Up to `maxUnits` units or the terminator; an unpaired surrogate becomes U+FFFD, as the host's conversion does.
void AppendUtf8(std::string& out, const char16_t* units, std::size_t maxUnits) {
    for (std::size_t i = 0; i < maxUnits && units[i] != 0; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        GS::AppendUtf8(out, c);
    }
}

std::string Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::int64_t DeclaredArrayValues(std::int32_t dim1, std::int32_t dim2) {
    if (dim1 < 0 || dim2 < 0)
        return -1;
    return std::int64_t{dim1} * std::max<std::int64_t>(dim2, 1);
}

std::uint64_t TextArrayCount(const char16_t* units, std::size_t unitCount) {
    if (units == nullptr || unitCount == 0)
        return 0;
    const auto terminators = static_cast<std::uint64_t>(std::count(units, units + unitCount, u'\0'));
    return terminators + (units[unitCount - 1] != 0 ? 1 : 0);
}

bool ArrayValuesFit(const API_AddParType& record) {
    if (record.typeMod != API_ParArray)
        return true;
    const std::int64_t declared = DeclaredArrayValues(record.dim1, record.dim2);
    if (declared < 0)
        return false;
    if (record.value.array == nullptr)
        return true;
    const std::int64_t size = BMGetHandleSize(record.value.array);
    if (record.typeID != APIParT_CString)
        return size % 8 == 0 && size / 8 == declared; // declared * 8 could overflow

    if (size % 2 != 0)
        return false;
    const auto* units = reinterpret_cast<const char16_t*>(*record.value.array);
    return TextArrayCount(units, static_cast<std::size_t>(size / 2)) == static_cast<std::uint64_t>(declared);
}

std::string EncodeParameterSection(API_AddParType** addPars, double a, double b, const API_LibPartDetails& details) {
    std::string out = "PARD";
    Put<std::uint32_t>(out, kVersion);
    Put<double>(out, a);
    Put<double>(out, b);
    out.append(reinterpret_cast<const char*>(&details), sizeof(details));
    const std::int64_t count = CountOf(addPars);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        API_AddParType record = Records(addPars)[i];
        const bool isArray = record.typeMod == API_ParArray;
        const GSHandle values = isArray ? record.value.array : nullptr;
        if (isArray)
            std::memset(&record.value, 0, sizeof(record.value));
        out.append(reinterpret_cast<const char*>(&record), kRecordSize);
        if (isArray) {
            const std::int64_t size = BMGetHandleSize(values);
            Put<std::uint64_t>(out, static_cast<std::uint64_t>(size));
            if (size > 0)
                out.append(*values, static_cast<std::size_t>(size));
        }
    }
    return out;
}

bool DecodeParameterSection(std::string_view bytes, ParameterSection& section, std::string& error) {
    std::size_t at = 4;
    std::uint32_t version = 0, count = 0;
    ParameterSection read;
    if (bytes.substr(0, 4) != "PARD" || !Get(bytes, at, version) || version != kVersion) {
        error = "não é uma seção de parâmetros de versão conhecida";
        return false;
    }
    if (!Get(bytes, at, read.a) || !Get(bytes, at, read.b) || bytes.size() - at < sizeof(API_LibPartDetails)) {
        error = "a seção de parâmetros termina no meio do cabeçalho";
        return false;
    }
    std::memcpy(&read.details, bytes.data() + at, sizeof(API_LibPartDetails));
    at += sizeof(API_LibPartDetails);
    if (!Get(bytes, at, count) || std::uint64_t(count) * kRecordSize > bytes.size() - at) {
        error = "mais parâmetros do que a seção contém";
        return false;
    }
    API_AddParType** addPars =
        HandleAsAddPars(BMAllocateHandle(static_cast<std::int64_t>(count) * kRecordSize, ALLOCATE_CLEAR, 0));
    if (addPars == nullptr) {
        error = "memória insuficiente";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        API_AddParType& record = Records(addPars)[i];
        if (bytes.size() - at < kRecordSize) {
            error = "a seção de parâmetros termina no meio de um registro";
            HostDisposeAddPars(&addPars);
            return false;
        }
        std::memcpy(&record, bytes.data() + at, kRecordSize);
        at += kRecordSize;
        if (record.typeMod == API_ParArray)
            record.value.array = nullptr; // owned from here on, so a failure below frees only what was read
        // A name goes into every project that places the part, and a project holds only UTF-8.
        if (!GS::IsValidUtf8(std::string_view(record.name, strnlen(record.name, API_NameLen)))) {
            error = "o nome do parâmetro " + std::to_string(i + 1) + " não é UTF-8 válido";
            HostDisposeAddPars(&addPars);
            return false;
        }
        if (record.typeMod != API_ParArray)
            continue;
        std::uint64_t size = 0;
        if (!Get(bytes, at, size) || size > bytes.size() - at) {
            error = "um valor de matriz passa do fim da seção";
            HostDisposeAddPars(&addPars);
            return false;
        }
        GSHandle values = BMAllocateHandle(static_cast<std::int64_t>(size), ALLOCATE_CLEAR, 0);
        if (values == nullptr) {
            error = "memória insuficiente";
            HostDisposeAddPars(&addPars);
            return false;
        }
        if (size > 0)
            std::memcpy(*values, bytes.data() + at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        record.value.array = values;
        if (!ArrayValuesFit(record)) {
            error = "a matriz " + std::string(record.name, strnlen(record.name, API_NameLen)) + " declara " +
                    std::to_string(record.dim1) + " x " + std::to_string(record.dim2) +
                    " valores, mas guarda outro numero deles";
            HostDisposeAddPars(&addPars);
            return false;
        }
    }
    if (at != bytes.size()) {
        error = "bytes depois do último parâmetro";
        HostDisposeAddPars(&addPars);
        return false;
    }
    read.addPars = addPars;
    section = read;
    return true;
}

API_AddParType** CopyAddPars(API_AddParType** addPars) {
    const std::int64_t count = CountOf(addPars);
    API_AddParType** copy =
        HandleAsAddPars(BMAllocateHandle(count * static_cast<std::int64_t>(kRecordSize), ALLOCATE_CLEAR, 0));
    if (copy == nullptr)
        return nullptr;
    if (count > 0)
        std::memcpy(*copy, *addPars, static_cast<std::size_t>(count) * kRecordSize);
    for (std::int64_t i = 0; i < count; ++i) {
        API_AddParType& record = Records(copy)[i];
        if (record.typeMod != API_ParArray || record.value.array == nullptr)
            continue;
        GSHandle values = nullptr;
        BMHandleToHandle(record.value.array, &values);
        record.value.array = values;
        if (values == nullptr) {
            // Records after this one still point at the source's arrays: clear them before releasing the copy.
            for (std::int64_t j = i + 1; j < count; ++j)
                if (Records(copy)[j].typeMod == API_ParArray)
                    Records(copy)[j].value.array = nullptr;
            HostDisposeAddPars(&copy);
            return nullptr;
        }
    }
    return copy;
}

std::string DescribeAddPars(API_AddParType** addPars) {
    std::string out;
    const std::int64_t count = CountOf(addPars);
    for (std::int64_t i = 0; i < count; ++i) {
        const API_AddParType& record = Records(addPars)[i];
        out += std::to_string(record.index) + " " + std::string(record.name, strnlen(record.name, API_NameLen)) +
               " type " + std::to_string(record.typeID) + " flags 0x";
        char hex[8];
        const auto end = std::to_chars(hex, hex + sizeof(hex), static_cast<std::uint16_t>(record.flags), 16);
        out.append(hex, end.ptr);
        if (record.uDescname[0] != 0) {
            out += " \"";
            AppendUtf8(out, record.uDescname, API_UAddParDescLen);
            out += "\"";
        }
        if (record.typeMod == API_ParArray) {
            out += " array " + std::to_string(record.dim1) + " x " + std::to_string(record.dim2) + " =";
            const std::int64_t size = BMGetHandleSize(record.value.array);
            if (record.typeID == APIParT_CString) {
                const char16_t* units = reinterpret_cast<const char16_t*>(*record.value.array);
                const std::size_t unitCount = static_cast<std::size_t>(size / 2);
                for (std::size_t at = 0; at < unitCount;) {
                    std::size_t end = at;
                    while (end < unitCount && units[end] != 0)
                        ++end;
                    out += " \"";
                    AppendUtf8(out, units + at, end - at);
                    out += "\"";
                    at = end + 1;
                }
            } else {
                for (std::int64_t k = 0; k < size / 8; ++k) {
                    double value = 0;
                    std::memcpy(&value, *record.value.array + k * 8, 8);
                    out += ' ';
                    out += Number(value);
                }
            }
        } else if (record.typeID == APIParT_CString) {
            out += " = \"";
            AppendUtf8(out, record.value.uStr, API_UAddParStrLen);
            out += "\"";
        } else if (record.typeID != APIParT_Title) {
            out += " = " + Number(record.value.real);
        }
        out += "\n";
    }
    return out;
}

} // namespace HostLibrary

void HostDisposeAddPars(API_AddParType*** addPars) {
    if (addPars == nullptr || *addPars == nullptr)
        return;
    GSHandle handle = AddParsAsHandle(*addPars);
    const std::int64_t count = BMGetHandleSize(handle) / static_cast<std::int64_t>(sizeof(API_AddParType));
    API_AddParType* records = **addPars;
    for (std::int64_t i = 0; i < count; ++i)
        if (records[i].typeMod == API_ParArray)
            BMKillHandle(&records[i].value.array);
    BMKillHandle(&handle);
    *addPars = nullptr;
}
