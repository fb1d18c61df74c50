#include "library/LibraryHost.hpp"

#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
#include "library/LibrarySession.hpp"
#include "library/ParameterSection.hpp"
#include "platform/NameHold.hpp"
#include "platform/TestSteps.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace HostLibrary {
namespace {

struct Writing {
    PartFile part;
    std::filesystem::path folder;
    std::u16string fileName;
    std::unique_ptr<Platform::NameHold> name; // held from the opening to the file's end in place
    std::optional<PartSection> section;       // the text section opened by NewSection
};

std::optional<Writing> writing;
bool builtInIdsAvailable = true;

// Fixed ids of ours for the built-in parents; stable across sessions so that saved parts keep their parents.
constexpr const char* kLampParent = "{5A1E0118-0000-4000-8000-536F6C76616E}-{00000000-0000-0000-0000-000000000000}";
constexpr const char* kObjectParent = "{5A1E0120-0000-4000-8000-536F6C76616E}-{00000000-0000-0000-0000-000000000000}";
constexpr const char* kNullUnId = "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}";

std::filesystem::path PartFilePath(const std::filesystem::path& folder, const std::u16string& fileName) {
    return folder / std::filesystem::path(fileName + u".gsm");
}

// Anything at the name, a link or a folder included, is another's.
GSErrCode NameIsFree(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0)
        return APIERR_NOTMINE;
    return errno == ENOENT ? NoError : APIERR_GENERAL;
}

} // namespace

LoadedLibrary& Library() {
    return SyncedLibrary();
}

void ResetLibrary() {
    ForgetLibraryCache();
    writing.reset();
    builtInIdsAvailable = true;
}

std::string BuiltInUnIdText(int id) {
    if (builtInIdsAvailable && id == 118)
        return kLampParent;
    if (builtInIdsAvailable && id == 120)
        return kObjectParent;
    return kNullUnId;
}

void SetBuiltInIdsAvailable(bool available) {
    builtInIdsAvailable = available;
}

bool IsPlainPartFileName(const std::u16string& fileName) {
    if (fileName.empty() || fileName == u"." || fileName == u".." || GS::Utf16ToUtf8(fileName).size() + 4 > 255)
        return false;
    for (char16_t unit : fileName)
        if (unit == u'/' || unit == u'\\' || unit == 0)
            return false;
    return true;
}

GSErrCode BeginPart(const PartFile& header, const std::filesystem::path& folder, const std::u16string& fileName) {
    if (writing)
        return APIERR_REFUSEDCMD;
    if (!IsPlainPartFileName(fileName))
        return APIERR_BADPARS;
    std::error_code failure;
    if (!std::filesystem::is_directory(folder, failure))
        return APIERR_BADPARS;
    // Another run of the same user may be writing into the same folder: the name is held until the file stands, and
    // one that is held or taken is refused, so that a part never replaces another's file.
    const std::filesystem::path file = PartFilePath(folder, fileName);
    auto name = std::make_unique<Platform::NameHold>();
    switch (Platform::HoldByName(file, *name)) {
    case Platform::HoldOutcome::Held:
        break;
    case Platform::HoldOutcome::HeldElsewhere:
        return APIERR_NOTMINE;
    case Platform::HoldOutcome::Unavailable:
        return APIERR_GENERAL;
    }
    if (const GSErrCode free = NameIsFree(file); free != NoError)
        return free;
    writing = Writing{header, folder, fileName, std::move(name), std::nullopt};
    writing->part.sections.clear();
    Platform::TestStepReached("part-opened");
    return NoError;
}

bool PartIsOpen() {
    return writing.has_value();
}

GSErrCode NewSection(std::uint32_t code, std::uint16_t subIdent) {
    if (!writing || writing->section)
        return APIERR_REFUSEDCMD;
    writing->section = PartSection{code, subIdent, {}};
    return NoError;
}

GSErrCode WriteSection(const char* bytes, std::int64_t length) {
    if (!writing || !writing->section || length < 0 || (bytes == nullptr && length > 0))
        return APIERR_BADPARS;
    writing->section->data.append(bytes, static_cast<std::size_t>(length));
    return NoError;
}

GSErrCode EndSection() {
    if (!writing || !writing->section)
        return APIERR_REFUSEDCMD;
    writing->part.sections.push_back(std::move(*writing->section));
    writing->section.reset();
    return NoError;
}

GSErrCode AddSection(std::uint32_t code, std::uint16_t subIdent, std::string bytes) {
    if (!writing || writing->section)
        return APIERR_REFUSEDCMD;
    writing->part.sections.push_back({code, subIdent, std::move(bytes)});
    return NoError;
}

GSErrCode RegisterPart(std::int32_t& index, std::string& ownUnId) {
    if (!writing || writing->section)
        return APIERR_REFUSEDCMD;
    Writing done = std::move(*writing);
    writing.reset();
    // A parameter section its own reader refuses (a text of an array holding a NUL, say) would leave a file that no
    // library ever loads: such a part is refused and nothing is written.
    if (const PartSection* pard = FindSection(done.part, FourCC("PARD"))) {
        ParameterSection section;
        std::string error;
        if (!DecodeParameterSection(pard->data, section, error))
            return APIERR_BADPARS;
        HostDisposeAddPars(&section.addPars);
    }
    done.part.ownUnId = std::string("{") + GS::NewGuid().ToString() + "}-{" + GS::NewGuid().ToString() + "}";
    const std::filesystem::path file = PartFilePath(done.folder, done.fileName);
    std::string error;
    if (!WriteNewPartFile(file, done.part, error))
        return NameIsFree(file) == APIERR_NOTMINE ? APIERR_NOTMINE : APIERR_GENERAL;
    const int loaded = LoadPartFile(Library(), file, error);
    if (loaded == 0)
        return APIERR_GENERAL;
    StoreLibrary();
    index = loaded;
    ownUnId = done.part.ownUnId;
    return NoError;
}

void AbandonPart() {
    writing.reset();
}

GSErrCode ReadParameters(std::int32_t index, double& a, double& b, API_LibPartDetails& details,
                         API_AddParType**& addPars) {
    addPars = nullptr;
    const LoadedPart* loaded = PartAt(Library(), index);
    if (loaded == nullptr || loaded->missing)
        return APIERR_BADINDEX;
    const PartSection* pard = FindSection(loaded->part, FourCC("PARD"));
    if (pard == nullptr) {
        // A part without parameters still has its sizes and an empty list.
        a = 1.0;
        b = 1.0;
        details = API_LibPartDetails{};
        addPars = HandleAsAddPars(BMAllocateHandle(0, ALLOCATE_CLEAR, 0));
        return addPars == nullptr ? APIERR_MEMFULL : NoError;
    }
    ParameterSection section;
    std::string error;
    if (!DecodeParameterSection(pard->data, section, error))
        return APIERR_GENERAL;
    a = section.a;
    b = section.b;
    details = section.details;
    addPars = section.addPars;
    return NoError;
}

} // namespace HostLibrary
