#include "AddOn/PreferenceStore.hpp"

#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "api/Folders.hpp"
#include "api/PlatformFiles.hpp"
#include "api/Preferences.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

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

// What befalls the stored settings is said in plain lines, never alerts: the command that wrote them did its work,
// and an alert would read as its failure. Settings that could not be stored are said once until a write succeeds.
bool failureReported = false;

bool Fail(const std::string& why) {
    if (!failureReported)
        Log::Report("as preferências não foram gravadas: " + why);
    failureReported = true;
    return false;
}

// An unreadable block is said once until the block reads again: every later write would otherwise repeat it.
bool unreadableReported = false;

// Copies a block this version cannot use to a file of its own in the user's Solvane folder, never over another
// file; the path written goes to `file`.
bool BackUpBlock(const RawBlock& block, std::filesystem::path& file, std::string& error) {
    IO::Location location;
    std::filesystem::path folder;
    if (HostGetSpecialFolder(kAddOnLibrarySpecialFolder, &location) != NoError || location.ToPath(&folder) != NoError) {
        error = "a pasta do usuário não foi encontrada";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string base = "preferencias-Solvane-versao-" + std::to_string(block.version);
    for (int n = 1; n <= 100; ++n) {
        const std::filesystem::path candidate =
            folder / (base + (n == 1 ? std::string() : std::string("-") + std::to_string(n)) + ".bin");
        if (std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found)
            continue;
        file = candidate;
        const std::string_view bytes(reinterpret_cast<const char*>(block.bytes.data()), block.bytes.size());
        return Platform::WriteFileNoFollow(candidate, bytes, Platform::WriteMode::Truncate, error);
    }
    error = "não há nome livre para a cópia em " + folder.string();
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
    // A block that cannot be used is set aside, never left to lock the settings for good: the host keeps a copy of a
    // file it could not read, and a block of another version is copied here before a fresh one is written.
    RawBlock block = ReadRawBlock();
    if (!block.readable) {
        if (!unreadableReported)
            Log::Report("o bloco de preferências guardado não pôde ser lido; um bloco novo é começado.");
        unreadableReported = true;
        block = RawBlock{true, PreferenceVersion, {}};
    } else {
        unreadableReported = false;
    }
    if (!block.bytes.empty() && block.version != PreferenceVersion) {
        std::filesystem::path copy;
        std::string error;
        if (!BackUpBlock(block, copy, error))
            return Fail("o bloco guardado é de outra versão (" + std::to_string(block.version) +
                        "), não pôde ser copiado (" + error + ") e foi mantido como estava.");
        Log::Report("o bloco de preferências de outra versão (" + std::to_string(block.version) +
                    ") foi copiado para " + copy.string() + "; um bloco novo é começado.");
        block = RawBlock{true, PreferenceVersion, {}};
    }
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
    failureReported = false;
    return true;
}

} // namespace Kandelor::Archicad
