#include "LibraryParts/LuminairePartWriter.hpp"

#include "LibraryParts/GdlScriptText.hpp"
#include "LibraryParts/GeneratedBlocks.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "Photometry/ContractWriter.hpp"

#include <algorithm>
#include <cstring>

namespace Kandelor::Archicad {
namespace {

struct CopiedSection {
    API_LibPartSection header;
    GSHandle data = nullptr;
    GS::UniString text;
    bool isText = false;
};

void FreeSections(std::vector<CopiedSection>& sections) {
    for (CopiedSection& section : sections)
        BMKillHandle(&section.data);
    sections.clear();
}

std::string RecordName(const API_AddParType& record) {
    return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Code(GSErrCode err) {
    return std::to_string(static_cast<std::int32_t>(err));
}

bool Is(const API_LibPartSection& header, const char (&code)[5]) {
    return header.sectType == API_SectionCode(code) && header.subIdent == 0;
}

void FreeArray(API_AddParType& record) {
    if (record.typeMod == API_ParArray)
        BMKillHandle(&record.value.array);
}

} // namespace

bool IsHostGeneratedSection(std::uint32_t code) {
    for (const char* c : {"HEAD", "PARD", "ANCS", "FMSC", "BMSC", "MGRT"})
        if (code == API_SectionCode(*reinterpret_cast<const char(*)[5]>(c)))
            return true;
    return false;
}

bool IsTextSection(std::uint32_t code) {
    for (const char* c : {"CTXT", "KWRD", "CPYR", "1DSC", "2DSC", "3DSC", "PRSC", "UISC", "VLSC"})
        if (code == API_SectionCode(*reinterpret_cast<const char(*)[5]>(c)))
            return true;
    return false;
}

std::string SectionCodeText(std::uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

bool IsDroppedSourceParameter(const API_AddParType& parameter, bool dropMat) {
    const std::string name = RecordName(parameter);
    if (name == "kdColourRendering")
        return true;
    return dropMat && parameter.typeID == APIParT_Mater && name == "mat";
}

API_AddParType** MergeLuminaireParameters(API_AddParType** sourceParameters,
                                          const std::vector<Photometry::ContractParameter>& contract,
                                          bool keepSourceParameters, bool hasOperatorBlock, bool dropMat) {
    std::vector<Photometry::ContractParameter> remaining = contract;
    std::vector<API_AddParType> kept;
    bool sourceHasSeoSplit = false;
    for (std::int64_t i = 0; i < CountAddPars(sourceParameters); ++i) {
        API_AddParType& record = *AddParAt(sourceParameters, i);
        const std::string name = RecordName(record);
        if (name == "seoSplit")
            sourceHasSeoSplit = true;
        if (IsDroppedSourceParameter(record, dropMat)) {
            FreeArray(record);
            continue;
        }
        if (keepSourceParameters) {
            remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                           [&name](const Photometry::ContractParameter& p) { return p.name == name; }),
                            remaining.end());
        } else if (IsContractParameterName(name.c_str())) {
            FreeArray(record);
            continue;
        }
        kept.push_back(record);
        if (name == "kdPlanSymbol")
            kept.back().flags |= API_ParFlg_Hidden;
    }
    const bool addSeoSplit = hasOperatorBlock && !sourceHasSeoSplit;
    const std::size_t count = kept.size() + remaining.size() + (addSeoSplit ? 1 : 0);
    API_AddParType** merged =
        HandleAsAddPars(BMAllocateHandle(GSSize(count * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    if (merged == nullptr) {
        for (API_AddParType& record : kept)
            FreeArray(record);
        return nullptr;
    }
    std::size_t at = 0;
    for (const API_AddParType& record : kept)
        (*merged)[at++] = record;
    for (const Photometry::ContractParameter& parameter : remaining)
        ToAddPar(parameter, (*merged)[at++]);
    if (addSeoSplit) {
        Photometry::ContractParameter seoSplit;
        seoSplit.name = "seoSplit";
        seoSplit.type = Photometry::ContractParameterType::Boolean;
        seoSplit.description = "Cortar so com o corpo operador (Laje)";
        seoSplit.value = 1;
        ToAddPar(seoSplit, (*merged)[at++]);
    }
    return merged;
}

std::vector<std::string> UnusedStandardParameters(API_AddParType** parameterHandle, const std::string& scriptText) {
    const std::vector<std::string>& standard = StandardParametersToHide();
    const std::int64_t count = CountAddPars(parameterHandle);
    auto unusedStandard = [&](const API_AddParType& record) {
        const std::string name = RecordName(record);
        return std::find(standard.begin(), standard.end(), name) != standard.end() &&
               !ContainsGdlWord(scriptText, name);
    };
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < count; ++i) {
        const API_AddParType& record = *AddParAt(parameterHandle, i);
        if (!unusedStandard(record))
            continue;
        if (record.typeID == APIParT_Title) {
            bool childrenUnused = true;
            for (std::int64_t k = i + 1; k < count && (AddParAt(parameterHandle, k)->flags & API_ParFlg_Child); ++k)
                childrenUnused = childrenUnused && unusedStandard(*AddParAt(parameterHandle, k));
            if (!childrenUnused)
                continue;
        }
        names.push_back(RecordName(record));
    }
    return names;
}

GSErrCode CreateLuminairePart(const LuminairePartRequest& request, LuminairePartResult& result) {
    result = LuminairePartResult{};
    std::vector<std::string>& messages = result.messages;

    API_LibPart source{};
    source.index = request.sourceIndex;
    GSErrCode err = HostGetLibraryPart(source);
    HostFreeLocation(source.location);
    if (err != NoError)
        return err;

    GS::Array<API_LibPartSection> headers;
    err = HostGetLibraryPartSectionList(request.sourceIndex, headers);
    if (err != NoError)
        return err;
    std::vector<CopiedSection> sections;
    for (const API_LibPartSection& header : headers) {
        if (IsHostGeneratedSection(header.sectType))
            continue;
        CopiedSection copied;
        copied.header = header;
        copied.isText = IsTextSection(header.sectType);
        err = HostGetLibraryPartSection(request.sourceIndex, header, &copied.data,
                                        copied.isText ? &copied.text : nullptr);
        if (err != NoError) {
            BMKillHandle(&copied.data);
            messages.push_back("secao " + SectionCodeText(header.sectType) + " nao pode ser lida (" + Code(err) +
                               ") e nao foi copiada");
            continue;
        }
        sections.push_back(copied);
    }

    bool usesMat = false;
    bool has2DScript = false;
    bool has3DScript = false;
    bool has2DDrawing = false;
    for (CopiedSection& section : sections) {
        if (Is(section.header, "3DSC")) {
            has3DScript = true;
            const std::string original = ToUtf8(section.text);
            std::string script = WithGenerated3DBlock(original);
            const std::string block =
                request.operatorBlock.empty() ? ExtractSolidOperatorBlock(original) : request.operatorBlock;
            if (!block.empty())
                script = InsertSolidOperatorBlock(script, block);
            section.text = ToUniString(script);
            usesMat = usesMat || ContainsGdlWord(script, "mat");
        } else if (Is(section.header, "2DSC")) {
            const std::string original = ToUtf8(section.text);
            if (!Trimmed(original).empty() && !Trimmed(ReplaceGeneratedBlock(original)).empty()) {
                section.text = ToUniString(WithGenerated2DBlock(original));
                has2DScript = true;
            }
        } else if (Is(section.header, "2DDR")) {
            has2DDrawing = true;
        }
    }
    if (!has2DScript) {
        if (has2DDrawing) {
            const GS::UniString script = ToUniString(WithGenerated2DBlock("FRAGMENT2 ALL, 0\r\n"));
            bool replaced = false;
            for (CopiedSection& section : sections)
                if (Is(section.header, "2DSC")) {
                    section.text = script;
                    replaced = true;
                }
            if (!replaced)
                sections.push_back({{API_SectionCode("2DSC"), 0}, nullptr, script, true});
        } else {
            messages.push_back("a peca de origem desenha a planta sem script 2D: o marcador do centro e o texto do "
                               "circuito nao aparecem");
        }
    }
    if (!has3DScript) {
        sections.push_back({{API_SectionCode("3DSC"), 0}, nullptr, ToUniString(BuildLuminaire3DBlock()), true});
        messages.push_back("a peca de origem nao tinha script 3D; foi criado um so com a fonte de luz");
        usesMat = true;
    }

    double a = 1.0, b = 1.0;
    API_AddParType** sourceList = nullptr;
    err = HostGetLibraryPartParams(request.sourceIndex, &a, &b, &sourceList);
    if (err != NoError) {
        FreeSections(sections);
        return err;
    }

    Photometry::LuminaireSettings settings = request.settings;
    settings.symbolFill = SolidFillIndex();
    std::string contractError;
    const std::vector<Photometry::ContractParameter> contract =
        Photometry::WriteContractParameters(request.photometry, settings, &contractError);
    if (contract.empty()) {
        // A luminaire part without its contract could not be calculated or rebuilt later: nothing is written.
        messages.push_back("contrato de parametros nao montado: " + contractError);
        HostDisposeAddPars(&sourceList);
        FreeSections(sections);
        return APIERR_BADPARS;
    }

    API_AddParType** merged = MergeLuminaireParameters(sourceList, contract, request.keepSourceParameters,
                                                       !request.operatorBlock.empty(), !usesMat);
    GSHandle sourceHandle = AddParsAsHandle(sourceList);
    BMKillHandle(&sourceHandle);
    if (merged == nullptr) {
        FreeSections(sections);
        return APIERR_MEMFULL;
    }
    SortAddParsByContract(merged, contract);
    for (const std::string& name : ApplyContractParameters(merged, request.parameterValues))
        messages.push_back("parametro " + name + " nao existe na peca e nao foi alterado");

    // Names inside our own generated blocks (an earlier HIDEPARAMETER line) are not uses by the part's scripts;
    // counting them would unhide the parameters on every regeneration.
    std::string allScripts;
    for (const CopiedSection& section : sections)
        if (section.isText && section.header.sectType != API_SectionCode("CTXT"))
            allScripts += ReplaceGeneratedBlock(ToUtf8(section.text)) + "\n";
    const std::vector<std::string> hidden = UnusedStandardParameters(merged, allScripts);
    bool hasParameterScript = false;
    for (CopiedSection& section : sections)
        if (Is(section.header, "VLSC")) {
            section.text = ToUniString(BuildParameterScript(ToUtf8(section.text), hidden, ""));
            hasParameterScript = true;
        }
    if (!hasParameterScript)
        sections.push_back(
            {{API_SectionCode("VLSC"), 0}, nullptr, ToUniString(BuildParameterScript("", hidden, "")), true});

    auto releaseAll = [&]() {
        HostDisposeAddPars(&merged);
        FreeSections(sections);
    };

    API_LibPartDetails details;
    const bool haveDetails = HostGetLibraryPartDetails(request.sourceIndex, details) == NoError;

    IO::Location folder;
    err = OpenAddOnLibraryFolder(folder);
    if (err != NoError) {
        releaseAll();
        return err;
    }

    API_LibPart part{};
    part.typeID = APILib_LampID;
    part.isTemplate = false;
    part.isPlaceable = true;
    if (source.typeID == APILib_LampID) {
        std::memcpy(part.parentUnID, source.parentUnID, sizeof(part.parentUnID));
    } else {
        const BL::LibPartUnId parent =
            BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(BL::LampLibPartID);
        if (parent.main.IsNull() && parent.revision.IsNull()) {
            releaseAll();
            return APIERR_BADPARS;
        }
        const std::string text = LibraryPartUnIdText(parent);
        std::memcpy(part.parentUnID, text.data(), std::min(text.size(), sizeof(part.parentUnID) - 1));
    }

    std::filesystem::path folderPath;
    folder.ToPath(&folderPath);
    const GS::UniString baseName = request.name.IsEmpty() ? ToUniString("Luminaria IES") : request.name;
    GS::UniString name;
    bool noFreeName = false;
    err = CreatePartUnderFreeName(part, folder, baseName, name, noFreeName);
    if (err != NoError) {
        if (noFreeName)
            messages.push_back("nenhum nome livre para a peca " + ToUtf8(baseName) + " na pasta da biblioteca");
        releaseAll();
        return err;
    }

    for (const CopiedSection& section : sections) {
        GSErrCode written = NoError;
        if (section.isText) {
            written = HostAddLibraryPartSection(section.header, nullptr, &section.text);
            if (written != NoError)
                written = HostAddLibraryPartSection(section.header, section.data, &section.text);
        } else {
            written = HostAddLibraryPartSection(section.header, section.data, nullptr);
        }
        if (written != NoError)
            messages.push_back("secao " + SectionCodeText(section.header.sectType) + " nao pode ser gravada (" +
                               Code(written) + ")");
    }

    GSHandle parameterSection = nullptr;
    err = HostBuildParameterSection(part, merged, a, b, nullptr, nullptr, &parameterSection);
    if (err == NoError && parameterSection != nullptr) {
        if (haveDetails)
            HostSetLibraryPartDetails(parameterSection, details);
        err = HostAddLibraryPartSection({API_SectionCode("PARD"), 0}, parameterSection, nullptr);
    } else if (err == NoError) {
        err = APIERR_GENERAL;
    }
    BMKillHandle(&parameterSection);
    if (err != NoError) {
        // Without its parameter section the part would carry no photometry: it is not saved at all.
        messages.push_back("a lista de parametros nao pode ser montada (" + Code(err) + ")");
        HostAbortLibraryPart();
        releaseAll();
        return err;
    }

    err = HostRegisterLibraryPart(part);
    releaseAll();
    if (err != NoError)
        return err;
    result.libraryIndex = part.index;
    result.name = name;
    result.folder = ToUniString(folderPath.string());
    return NoError;
}

} // namespace Kandelor::Archicad
