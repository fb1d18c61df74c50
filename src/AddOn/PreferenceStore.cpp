#include "AddOn/PreferenceStore.hpp"

#include "AddOn/Log.hpp"
#include "api/Preferences.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Kandelor::Archicad {

namespace {
constexpr std::size_t TagSize = 8;
constexpr std::size_t RecordHeaderSize = 12;

struct RawBlock {
    bool readable = false; // the host delivered it (or has nothing stored)
    std::int32_t version = 0;
    std::vector<std::uint8_t> bytes;
};

RawBlock ReadRawBlock() {
    RawBlock block;
    std::int32_t version = 0, size = 0;
    if (HostGetPreferences(&version, &size, nullptr) != NoError)
        return block;
    block.version = version;
    if (size <= 0) {
        block.readable = true;
        return block;
    }
    std::vector<std::uint8_t> buffer(std::size_t(size), 0);
    std::int32_t got = size;
    if (HostGetPreferences(&version, &got, buffer.data()) != NoError)
        return block;
    buffer.resize(std::size_t(std::max<std::int32_t>(0, std::min(got, size))));
    block.readable = true;
    block.version = version;
    block.bytes = std::move(buffer);
    return block;
}

std::int32_t ReadLength(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(bytes[at + i]) << (8 * i);
    return std::int32_t(u);
}

// Parses from the start; returns the offset where parsing stopped (the block's size when it is whole).
std::size_t ParseRecords(const std::vector<std::uint8_t>& bytes, PreferenceRecords& records) {
    std::size_t at = 0;
    while (bytes.size() - at >= RecordHeaderSize) {
        std::int32_t length = ReadLength(bytes, at + TagSize);
        if (length < 0 || std::size_t(length) > bytes.size() - at - RecordHeaderSize)
            break;
        std::string tag(reinterpret_cast<const char*>(bytes.data() + at), TagSize);
        auto data = bytes.begin() + std::ptrdiff_t(at + RecordHeaderSize);
        records[tag] = std::vector<std::uint8_t>(data, data + length);
        at += RecordHeaderSize + std::size_t(length);
    }
    return at;
}

void AppendRecord(std::vector<std::uint8_t>& out, const std::string& tag, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), tag.begin(), tag.end());
    auto length = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t((length >> (8 * i)) & 0xFF));
    out.insert(out.end(), data.begin(), data.end());
}

// Length of a tag text, looking at no more than one byte past a proper tag.
std::size_t TagLength(const char* tag) {
    std::size_t n = 0;
    while (n <= TagSize && tag[n] != '\0')
        ++n;
    return n;
}

bool Fail(const std::string& why) {
    Log::ReportAlert("as preferências não foram gravadas: " + why);
    return false;
}
} // namespace

std::vector<std::uint8_t> ReadPreferenceBlob() {
    RawBlock block = ReadRawBlock();
    if (!block.readable || block.version != PreferenceVersion)
        return {};
    return block.bytes;
}

PreferenceRecords ParsePreferenceBlob(const std::vector<std::uint8_t>& bytes) {
    PreferenceRecords records;
    ParseRecords(bytes, records);
    return records;
}

std::vector<std::uint8_t> ReadPreferenceRecord(const char* tag) {
    if (tag == nullptr)
        return {};
    PreferenceRecords records = ParsePreferenceBlob(ReadPreferenceBlob());
    auto found = records.find(std::string(tag, TagLength(tag)));
    return found == records.end() ? std::vector<std::uint8_t>{} : found->second;
}

bool WritePreferenceRecord(const char* tag, const std::vector<std::uint8_t>& bytes) {
    if (tag == nullptr || TagLength(tag) != TagSize)
        return Fail("a etiqueta do registro não tem oito caracteres.");
    if (bytes.size() > std::size_t(INT32_MAX - RecordHeaderSize))
        return Fail("o registro é grande demais.");
    RawBlock block = ReadRawBlock();
    if (!block.readable)
        return Fail("o bloco guardado não pôde ser lido e foi mantido como estava.");
    if (!block.bytes.empty() && block.version != PreferenceVersion)
        return Fail("o bloco guardado é de outra versão (" + std::to_string(block.version) +
                    ") e foi mantido como estava.");
    PreferenceRecords records;
    std::size_t parsedEnd = ParseRecords(block.bytes, records);
    records[std::string(tag, TagSize)] = bytes;

    std::vector<std::uint8_t> out;
    for (const auto& [key, data] : records)
        if (key.size() == TagSize)
            AppendRecord(out, key, data);
    // Whatever could not be parsed stays behind the readable records, for a later version or a repair to recover.
    out.insert(out.end(), block.bytes.begin() + std::ptrdiff_t(parsedEnd), block.bytes.end());
    if (out.size() > std::size_t(INT32_MAX))
        return Fail("o bloco ficaria grande demais.");

    GSErrCode err = HostSetPreferences(PreferenceVersion, std::int32_t(out.size()), out.data());
    if (err != NoError)
        return Fail("a gravação falhou (" + Log::ApiErrorName(err) + ").");
    return true;
}

} // namespace Kandelor::Archicad
