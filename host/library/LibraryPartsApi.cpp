#include "api/LibraryParts.hpp"

#include "api/Folders.hpp"
#include "library/LibraryHost.hpp"
#include "library/ParameterSection.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace HostLibrary;

namespace {

std::u16string Units(const char16_t* buffer, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && buffer[length] != 0)
        ++length;
    return std::u16string(buffer, length);
}

void PutUnits(const std::u16string& text, char16_t* buffer, std::size_t capacity) {
    const std::size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
}

void PutText(const std::string& text, char* buffer, std::size_t capacity) {
    const std::size_t count = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
}

std::string Text(const char* buffer, std::size_t capacity) {
    return std::string(buffer, strnlen(buffer, capacity));
}

bool ParseUnId(const std::string& text, BL::LibPartUnId& unId) {
    // "{main}-{revision}"
    if (text.size() != 2 * 38 + 1 || text[38] != '-')
        return false;
    auto main = GS::ParseGuid(text.substr(0, 38));
    auto revision = GS::ParseGuid(text.substr(39));
    if (!main || !revision)
        return false;
    unId = {*main, *revision};
    return true;
}

void FillRecord(const LoadedPart& loaded, std::int32_t index, API_LibPart& part) {
    part.index = index;
    part.typeID = static_cast<API_LibTypeID>(loaded.part.type);
    part.isTemplate = loaded.part.isTemplate;
    part.isPlaceable = loaded.part.isPlaceable;
    PutText(loaded.part.ownUnId, part.ownUnID, sizeof(part.ownUnID));
    PutText(loaded.part.parentUnId, part.parentUnID, sizeof(part.parentUnID));
    PutUnits(loaded.part.name, part.docu_UName, 256);
    PutUnits(loaded.file.filename().u16string(), part.file_UName, 256);
    part.location = new IO::Location(loaded.file);
    part.missingDef = loaded.missing;
}

const LoadedPart* Loaded(std::int32_t index) {
    return PartAt(Library(), index);
}

} // namespace

namespace BL {
const BuiltInLibraryMainGuidContainer& BuiltInLibraryMainGuidContainer::GetInstance() {
    static const BuiltInLibraryMainGuidContainer instance;
    return instance;
}

LibPartUnId BuiltInLibraryMainGuidContainer::GetUnIDWithNullRevGuid(std::int32_t id) const {
    LibPartUnId unId;
    if (!ParseUnId(BuiltInUnIdText(id), unId))
        return {};
    return unId;
}
} // namespace BL

GSErrCode HostSearchLibraryPart(API_LibPart& part) {
    int index = 0;
    if (part.docu_UName[0] != 0)
        index = FindPartByName(Library(), Units(part.docu_UName, 256));
    else if (part.ownUnID[0] != 0)
        index = FindPartByUnId(Library(), Text(part.ownUnID, sizeof(part.ownUnID)));
    else if (part.file_UName[0] != 0)
        index = FindPartByFileName(Library(), Units(part.file_UName, 256));
    else
        return APIERR_BADPARS;
    if (index == 0)
        return APIERR_BADINDEX;
    FillRecord(*Loaded(index), index, part);
    return NoError;
}

GSErrCode HostGetLibraryPart(API_LibPart& part) {
    const LoadedPart* loaded = Loaded(part.index);
    if (loaded == nullptr)
        return APIERR_BADINDEX;
    FillRecord(*loaded, part.index, part);
    return NoError;
}

GSErrCode HostGetLibraryPartCount(std::int32_t& count) {
    count = static_cast<std::int32_t>(Library().parts.size());
    return NoError;
}

GS::UniString HostGetLibraryPartUnIdFromFile(const IO::Location& file) {
    std::filesystem::path path;
    PartFile part;
    std::string error;
    if (file.ToPath(&path) != NoError || !ReadPartFile(path, part, error))
        return GS::UniString();
    return GS::UniString(std::string_view(part.ownUnId), GS::CC_UTF8);
}

void HostFreeLocation(IO::Location*& location) {
    delete location;
    location = nullptr;
}

GSErrCode HostGetLibraryPartSectionList(std::int32_t index, GS::Array<API_LibPartSection>& sections) {
    sections.clear();
    const LoadedPart* loaded = Loaded(index);
    if (loaded == nullptr || loaded->missing)
        return APIERR_BADINDEX;
    for (const PartSection& section : loaded->part.sections)
        sections.push_back({section.code, static_cast<std::int16_t>(section.subIdent)});
    return NoError;
}

GSErrCode HostGetLibraryPartSection(std::int32_t index, const API_LibPartSection& section, GSHandle* data,
                                    GS::UniString* text) {
    if (data != nullptr)
        *data = nullptr;
    if (Host::SwitchedOff("HostGetLibraryPartSection"))
        return APIERR_NOTOFFERED;
    const LoadedPart* loaded = Loaded(index);
    if (loaded == nullptr || loaded->missing)
        return APIERR_BADINDEX;
    const PartSection* found =
        FindSection(loaded->part, section.sectType, static_cast<std::uint16_t>(section.subIdent));
    if (found == nullptr)
        return APIERR_BADPARS;
    if (data != nullptr) {
        *data = BMAllocateHandle(static_cast<std::int64_t>(found->data.size()), ALLOCATE_CLEAR, 0);
        if (*data == nullptr)
            return APIERR_MEMFULL;
        std::memcpy(**data, found->data.data(), found->data.size());
    }
    if (text != nullptr)
        *text = GS::UniString(std::string_view(found->data), GS::CC_UTF8);
    return NoError;
}

GSErrCode HostGetLibraryPartParams(std::int32_t index, double* a, double* b, API_AddParType*** addPars) {
    if (addPars == nullptr)
        return APIERR_BADPARS;
    *addPars = nullptr;
    if (Host::SwitchedOff("HostGetLibraryPartParams"))
        return APIERR_NOTOFFERED;
    double partA = 1.0, partB = 1.0;
    API_LibPartDetails details;
    const GSErrCode err = ReadParameters(index, partA, partB, details, *addPars);
    if (err != NoError)
        return err;
    if (a != nullptr)
        *a = partA;
    if (b != nullptr)
        *b = partB;
    return NoError;
}

GSErrCode HostGetLibraryPartDetails(std::int32_t index, API_LibPartDetails& details) {
    double a = 1.0, b = 1.0;
    API_AddParType** addPars = nullptr;
    const GSErrCode err = ReadParameters(index, a, b, details, addPars);
    HostDisposeAddPars(&addPars);
    return err;
}

GSErrCode HostCreateLibraryPart(const API_LibPart& part) {
    if (part.location == nullptr || (part.typeID != APILib_ObjectID && part.typeID != APILib_LampID))
        return APIERR_BADPARS;
    std::filesystem::path folder;
    if (part.location->ToPath(&folder) != NoError)
        return APIERR_BADPARS;
    PartFile header;
    header.type = part.typeID;
    header.isTemplate = part.isTemplate;
    header.isPlaceable = part.isPlaceable;
    header.name = Units(part.docu_UName, 256);
    header.parentUnId = Text(part.parentUnID, sizeof(part.parentUnID));
    std::u16string fileName = Units(part.file_UName, 256);
    if (fileName.empty())
        fileName = header.name;
    if (fileName.size() > 4 && fileName.substr(fileName.size() - 4) == u".gsm")
        fileName.resize(fileName.size() - 4);
    return BeginPart(header, folder, fileName);
}

GSErrCode HostNewLibraryPartSection(const API_LibPartSection& section) {
    return NewSection(section.sectType, static_cast<std::uint16_t>(section.subIdent));
}

GSErrCode HostWriteLibraryPartSection(const char* bytes, std::int32_t length) {
    return WriteSection(bytes, length);
}

GSErrCode HostEndLibraryPartSection() {
    return EndSection();
}

GSErrCode HostAddLibraryPartSection(const API_LibPartSection& section, GSHandle data, const GS::UniString* text) {
    if (Host::SwitchedOff("HostAddLibraryPartSection"))
        return APIERR_NOTOFFERED;
    std::string bytes;
    if (text != nullptr)
        bytes = text->ToCStr(GS::CC_UTF8);
    else if (data != nullptr)
        bytes.assign(*data, static_cast<std::size_t>(BMGetHandleSize(data)));
    else
        return APIERR_BADPARS;
    return AddSection(section.sectType, static_cast<std::uint16_t>(section.subIdent), std::move(bytes));
}

GSErrCode HostBuildParameterSection(const API_LibPart& part, API_AddParType** addPars, double a, double b,
                                    GSHandle drawing2D, const char* password, GSHandle* sectionHandle) {
    if (sectionHandle == nullptr)
        return APIERR_BADPARS;
    *sectionHandle = nullptr;
    if (Host::SwitchedOff("HostBuildParameterSection"))
        return APIERR_NOTOFFERED;
    if (!PartIsOpen() || addPars == nullptr || BMGetHandleSize(AddParsAsHandle(addPars)) % sizeof(API_AddParType) != 0)
        return APIERR_BADPARS;
    // The host numbers the parameters by their position in the section it builds.
    const std::int64_t count = BMGetHandleSize(AddParsAsHandle(addPars)) / std::int64_t(sizeof(API_AddParType));
    std::vector<std::int16_t> indices(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        indices[static_cast<std::size_t>(i)] = (*addPars)[i].index;
        (*addPars)[i].index = static_cast<std::int16_t>(i);
    }
    const std::string bytes = EncodeParameterSection(addPars, a, b, API_LibPartDetails{});
    for (std::int64_t i = 0; i < count; ++i)
        (*addPars)[i].index = indices[static_cast<std::size_t>(i)];
    *sectionHandle = BMAllocateHandle(static_cast<std::int64_t>(bytes.size()), ALLOCATE_CLEAR, 0);
    if (*sectionHandle == nullptr)
        return APIERR_MEMFULL;
    std::memcpy(**sectionHandle, bytes.data(), bytes.size());
    return NoError;
}

GSErrCode HostSetLibraryPartDetails(GSHandle sectionHandle, const API_LibPartDetails& details) {
    // The details sit after "PARD", the version and A and B.
    constexpr std::int64_t kAt = 4 + 4 + 8 + 8;
    if (sectionHandle == nullptr || BMGetHandleSize(sectionHandle) < kAt + std::int64_t(sizeof(details)) ||
        std::memcmp(*sectionHandle, "PARD", 4) != 0)
        return APIERR_BADPARS;
    std::memcpy(*sectionHandle + kAt, &details, sizeof(details));
    return NoError;
}

void HostAbortLibraryPart() {
    AbandonPart();
}

GSErrCode HostRegisterLibraryPart(API_LibPart& part) {
    if (Host::SwitchedOff("HostRegisterLibraryPart")) {
        AbandonPart();
        return APIERR_NOTOFFERED;
    }
    std::string ownUnId;
    std::int32_t index = 0;
    const GSErrCode err = RegisterPart(index, ownUnId);
    if (err != NoError)
        return err;
    part.index = index;
    PutText(ownUnId, part.ownUnID, sizeof(part.ownUnID));
    return NoError;
}
