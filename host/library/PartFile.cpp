#include "library/PartFile.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "library/LittleEndian.hpp"
#include "platform/AtomicFile.hpp"

namespace HostLibrary {
namespace {

constexpr char kMagic[8] = {'S', 'O', 'L', 'V', 'P', 'A', 'R', 'T'};
constexpr std::uint32_t kVersion = 1;
// Far above any real part (textures and previews included); a larger file is not read.
constexpr std::size_t kMaximumPartBytes = std::size_t(256) << 20;

template <typename T> void Put(std::string& out, T value) {
    PutLittleEndian(out, value);
}

void PutBytes(std::string& out, std::string_view bytes) {
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    std::string error;

    std::size_t Left() const { return bytes.size() - at; }

    template <typename T> bool Get(T& value) {
        return GetLittleEndian(bytes, at, value) || Fail("o arquivo termina no meio de um campo");
    }

    bool GetBytes(std::uint64_t count, std::string& out) {
        if (count > Left())
            return Fail("um comprimento passa do fim do arquivo");
        out.assign(bytes.substr(at, static_cast<std::size_t>(count)));
        at += static_cast<std::size_t>(count);
        return true;
    }

    bool GetText(std::string& out) {
        std::uint32_t count = 0;
        return Get(count) && GetBytes(count, out);
    }

    bool Fail(const char* text) {
        if (error.empty())
            error = text;
        return false;
    }
};

} // namespace

std::string FourCCText(std::uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

const PartSection* FindSection(const PartFile& part, std::uint32_t code, std::uint16_t subIdent) {
    for (const PartSection& section : part.sections)
        if (section.code == code && section.subIdent == subIdent)
            return &section;
    return nullptr;
}

std::string EncodePartFile(const PartFile& part) {
    std::string out(kMagic, sizeof(kMagic));
    Put<std::uint32_t>(out, kVersion);
    Put<std::int32_t>(out, part.type);
    Put<std::uint32_t>(out, (part.isTemplate ? 1u : 0u) | (part.isPlaceable ? 2u : 0u));
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(part.name.size()));
    for (char16_t unit : part.name)
        Put<std::uint16_t>(out, static_cast<std::uint16_t>(unit));
    PutBytes(out, part.ownUnId);
    PutBytes(out, part.parentUnId);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(part.sections.size()));
    for (const PartSection& section : part.sections) {
        Put<std::uint32_t>(out, section.code);
        Put<std::uint16_t>(out, section.subIdent);
        Put<std::uint64_t>(out, section.data.size());
        out.append(section.data);
    }
    return out;
}

bool DecodePartFile(std::string_view bytes, PartFile& part, std::string& error) {
    Reader in{bytes, 0, {}};
    PartFile read;
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        error = "não é um arquivo de objeto de biblioteca";
        return false;
    }
    in.at = sizeof(kMagic);
    std::uint32_t version = 0, flags = 0, nameUnits = 0, sectionCount = 0;
    bool ok = in.Get(version) && (version == kVersion || in.Fail("versão desconhecida de arquivo de objeto")) &&
              in.Get(read.type) && in.Get(flags) && in.Get(nameUnits) &&
              (std::uint64_t(nameUnits) * 2 <= in.Left() || in.Fail("o nome passa do fim do arquivo"));
    if (ok) {
        read.isTemplate = (flags & 1u) != 0;
        read.isPlaceable = (flags & 2u) != 0;
        read.name.resize(nameUnits);
        for (std::uint32_t i = 0; ok && i < nameUnits; ++i) {
            std::uint16_t unit = 0;
            ok = in.Get(unit);
            read.name[i] = static_cast<char16_t>(unit);
        }
    }
    ok = ok && in.GetText(read.ownUnId) && in.GetText(read.parentUnId) && in.Get(sectionCount);
    // A section takes at least its 14 header bytes, so the count cannot exceed what the file holds.
    ok = ok && (std::uint64_t(sectionCount) * 14 <= in.Left() || in.Fail("mais seções do que o arquivo contém"));
    for (std::uint32_t i = 0; ok && i < sectionCount; ++i) {
        PartSection section;
        std::uint64_t length = 0;
        ok = in.Get(section.code) && in.Get(section.subIdent) && in.Get(length) && in.GetBytes(length, section.data);
        if (ok)
            read.sections.push_back(std::move(section));
    }
    if (ok && in.Left() != 0)
        ok = in.Fail("bytes depois da última seção");
    if (!ok) {
        error = in.error;
        return false;
    }
    part = std::move(read);
    return true;
}

bool WritePartFile(const std::filesystem::path& file, const PartFile& part, std::string& error) {
    // Through an exclusive temporary file and a rename, as every save: never through a planted link or name.
    return Host::WriteFileAtomically(file, EncodePartFile(part), error);
}

bool WriteNewPartFile(const std::filesystem::path& file, const PartFile& part, std::string& error) {
    const std::string bytes = EncodePartFile(part);
    // Tested once the new file is whole, just before it takes the name.
    const auto nameStillFree = [&file](const Host::PendingFile& pending, std::string& why) {
        struct stat st {};
        if (::fstatat(pending.folder, pending.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            why = "o nome ja e de outro arquivo: " + file.string();
            return false;
        }
        return true;
    };
    return Host::WriteFileAtomically(
        file, [&bytes](const Host::ByteSink& sink, std::string&) { return sink(bytes); }, error, nameStillFree);
}

bool ReadPartFile(const std::filesystem::path& file, PartFile& part, std::string& error) {
    // A path named by a project or a library folder: only a regular file of bounded size, never waiting on a FIFO.
    std::string content;
    if (!Host::ReadWholeFile(file, content, error, kMaximumPartBytes))
        return false;
    if (!DecodePartFile(content, part, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

} // namespace HostLibrary
