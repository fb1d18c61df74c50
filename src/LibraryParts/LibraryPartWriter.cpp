#include "LibraryParts/LibraryPartWriter.hpp"

#include "LibraryParts/GdlScriptText.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/Utf16Text.hpp"

#include "api/Report.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Kandelor::Archicad {
namespace {

// Room for "_999" and ".gsm" within the 255 bytes a file name may have.
constexpr std::size_t kMaxFileNameBytes = 240;
constexpr int kLastNameNumber = 999;

struct StandardParameter {
    const char* name;
    API_AddParID type;
    const char* description;
    double value;
};

void AppendRecord(std::vector<API_AddParType>& records, const std::string& name, API_AddParID type,
                  const std::string& description, double value) {
    API_AddParType record{};
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof(record.name) - 1));
    record.typeID = type;
    const std::u16string units = Utf8ToUtf16(description);
    std::copy_n(units.data(), Utf16CutLength(units, API_UAddParDescLen - 1), record.uDescname);
    record.value.real = value;
    records.push_back(record);
}

double PositiveOrOne(double value) {
    return value > 0.0 ? value : 1.0;
}

std::string LowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

GS::UniString SafePartFileName(const GS::UniString& name) {
    std::u16string units = name.ToUStr();
    for (char16_t& unit : units) {
        if (unit < 0x20 || unit == 0x7F || std::u16string_view(u"/\\:*?\"<>|").find(unit) != std::u16string_view::npos)
            unit = u'_';
    }
    std::string bytes = CutUtf8(Utf16ToUtf8(units), kMaxFileNameBytes);
    if (bytes.empty() || bytes == "." || bytes == "..")
        return GS::UniString();
    return GS::UniString(Utf8ToUtf16(bytes));
}

GSErrCode CreatePartUnderFreeName(API_LibPart& part, const IO::Location& folder, const GS::UniString& name,
                                  GS::UniString& uniqueName, bool& noFreeName) {
    uniqueName = GS::UniString();
    noFreeName = false;
    std::filesystem::path folderPath;
    if (folder.ToPath(&folderPath) != NoError)
        return APIERR_BADPARS;
    noFreeName = true;
    const GS::UniString base = SafePartFileName(name);
    if (base.IsEmpty())
        return APIERR_GENERAL;
    for (int n = 1; n <= kLastNameNumber; ++n) {
        const std::u16string suffix = n == 1 ? std::u16string() : Utf8ToUtf16(std::string("_") + std::to_string(n));
        const std::u16string file = base.ToUStr() + suffix;
        std::error_code failure;
        const bool exists = std::filesystem::exists(folderPath / std::filesystem::path(file + u".gsm"), failure);
        if (failure)
            return APIERR_GENERAL; // a folder we cannot look into has no free name
        if (exists)
            continue;
        const GS::UniString candidate(name.ToUStr() + suffix);
        CopyToUcsBuffer(candidate, part.docu_UName, 256);
        CopyToUcsBuffer(GS::UniString(file), part.file_UName, 256);
        part.location = new IO::Location(folder);
        const GSErrCode err = HostCreateLibraryPart(part);
        delete part.location;
        part.location = nullptr;
        // Another run is writing a part of this name, or its file appeared since we looked: the next one.
        if (err == APIERR_NOTMINE)
            continue;
        noFreeName = false;
        if (err == NoError)
            uniqueName = candidate;
        return err;
    }
    return APIERR_GENERAL;
}

bool IsSameUnId(const BL::LibPartUnId& a, const BL::LibPartUnId& b) {
    return a.main == b.main && a.revision == b.revision;
}

std::string LibraryPartUnIdText(const BL::LibPartUnId& unId) {
    return std::string("{") + unId.main.ToString() + "}-{" + unId.revision.ToString() + "}";
}

GSErrCode WriteTextSection(std::uint32_t code, const std::string& text) {
    const GSErrCode err = HostNewLibraryPartSection({code, 0});
    if (err != NoError)
        return err;
    if (!text.empty())
        HostWriteLibraryPartSection(text.data(), static_cast<std::int32_t>(text.size()));
    return HostEndLibraryPartSection();
}

void AddPictureSection(const EmbeddedPicture& picture) {
    std::filesystem::path file;
    if (picture.file.ToPath(&file) != NoError)
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty())
        return;
    const std::string extension = LowerExtension(file);
    const std::string mime = (extension == ".jpg" || extension == ".jpeg") ? "image/jpeg" : "image/png";
    GSHandle data = BMAllocateHandle(GSSize(mime.size() + 1 + bytes.size()), ALLOCATE_CLEAR, 0);
    if (data == nullptr)
        return;
    std::memcpy(*data, mime.data(), mime.size());
    std::memcpy(*data + mime.size() + 1, bytes.data(), bytes.size());
    HostAddLibraryPartSection({API_SectionCode("GDLP"), static_cast<std::int16_t>(picture.subIdent)}, data, nullptr);
    BMKillHandle(&data);
}

GSErrCode CreateLibraryPart(const LibraryPartDefinition& definition, std::int32_t& libraryIndex) {
    libraryIndex = 0;
    GSErrCode err = EnsureAddOnLibraryLoaded();
    if (err != NoError)
        return err;

    API_LibPart part{};
    part.typeID = static_cast<API_LibTypeID>(definition.libraryType);
    part.isTemplate = false;
    part.isPlaceable = true;

    const BL::LibPartUnId parent =
        BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(definition.parentId);
    if (parent.main.IsNull() && parent.revision.IsNull())
        return APIERR_BADPARS;
    const std::string parentText = LibraryPartUnIdText(parent);
    std::memcpy(part.parentUnID, parentText.data(), std::min(parentText.size(), sizeof(part.parentUnID) - 1));

    IO::Location folder = definition.folder;
    if (!definition.useFolder) {
        err = AddOnLibraryFolder(folder);
        if (err != NoError)
            return err;
    }
    GS::UniString name;
    bool noFreeName = false;
    err = CreatePartUnderFreeName(part, folder, definition.name, name, noFreeName);
    if (err != NoError)
        return err;

    WriteTextSection(API_SectionCode("CTXT"), definition.description);
    WriteTextSection(API_SectionCode("KWRD"), "Solvane");
    WriteTextSection(API_SectionCode("CPYR"), "Solvane Add-On");
    WriteTextSection(API_SectionCode("1DSC"), "");
    WriteTextSection(API_SectionCode("3DSC"), definition.script3D);
    WriteTextSection(API_SectionCode("2DSC"), definition.script2D);
    if (!definition.parameterScript.empty())
        WriteTextSection(API_SectionCode("VLSC"), definition.parameterScript);
    for (const EmbeddedPicture& picture : definition.pictures)
        AddPictureSection(picture);

    std::vector<API_AddParType> records;
    if (ContainsGdlWord(definition.script3D, "mat"))
        AppendRecord(records, "mat", APIParT_Mater, "Superficie (faces sem superficie)", 1);
    AppendRecord(records, "ZZYZX", APIParT_Length, "Altura", PositiveOrOne(definition.zzyzx));
    if (definition.addOperatorSwitch)
        AppendRecord(records, "seoSplit", APIParT_Boolean, "Cortar so com o corpo operador", 1);
    for (const SurfaceParameter& surface : definition.surfaces)
        AppendRecord(records, ToUtf8(surface.name), APIParT_Mater, ToUtf8(surface.description), surface.defaultSurface);
    if (definition.addOverrideSurfaces)
        AppendRecord(records, "overrideSurfaces", APIParT_Boolean, "Sobrepor com as Superficies deste projeto", 0);
    if (definition.addSymbolFill) {
        AppendRecord(records, "symFill", APIParT_FillPat, "Preenchimento do simbolo em planta",
                     definition.symbolFill > 0 ? definition.symbolFill : 1);
        AppendRecord(records, "symFillPen", APIParT_PenCol, "Caneta do preenchimento", 19);
        AppendRecord(records, "symBackPen", APIParT_PenCol, "Caneta de fundo do preenchimento", 19);
    }
    if (definition.addPlanRepresentation) {
        AppendRecord(records, "symRep", APIParT_Integer, "Representacao em planta", 1);
        AppendRecord(records, "useMVO", APIParT_Boolean, "Controlar pela OVM", 1);
    }
    if (definition.addShowAxis)
        AppendRecord(records, "showAxis", APIParT_Boolean, "Mostrar eixo (X) no simbolo", 0);
    for (const Photometry::ContractParameter& parameter : definition.parameters) {
        API_AddParType record{};
        ToAddPar(parameter, record);
        records.push_back(record);
    }

    API_AddParType** addPars =
        HandleAsAddPars(BMAllocateHandle(GSSize(records.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    GSHandle section = nullptr;
    err = addPars == nullptr ? APIERR_MEMFULL : NoError;
    if (addPars != nullptr) {
        std::copy(records.begin(), records.end(), *addPars);
        records.clear(); // the array handles now belong to the list
        SortAddParsByContract(addPars, definition.parameters);
        err = HostBuildParameterSection(part, addPars, PositiveOrOne(definition.a), PositiveOrOne(definition.b),
                                        nullptr, nullptr, &section);
    }
    for (API_AddParType& record : records)
        if (record.typeMod == API_ParArray)
            BMKillHandle(&record.value.array);
    if (err == NoError && section != nullptr) {
        HostSetLibraryPartDetails(section, API_LibPartDetails{});
        err = HostAddLibraryPartSection({API_SectionCode("PARD"), 0}, section, nullptr);
        BMKillHandle(&section);
    } else if (err == NoError) {
        err = APIERR_GENERAL;
    }
    HostDisposeAddPars(&addPars);

    if (err != NoError) {
        // A part without its parameter section would be placed without sizes or parameters: it is not saved.
        HostWriteReport("Solvane: a lista de parametros da peca \"%s\" nao pode ser montada (erro %d) - a peca nao "
                        "foi gravada.",
                        false, definition.name, static_cast<std::int64_t>(err));
        HostAbortLibraryPart();
        return err;
    }

    err = HostRegisterLibraryPart(part);
    if (err == NoError)
        libraryIndex = part.index;
    return err;
}

} // namespace Kandelor::Archicad
