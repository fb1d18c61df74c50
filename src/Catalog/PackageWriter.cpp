/*
 * Exports one library part into a catalog package folder, and scans such folders back into an
 * index. ExportProductPackage reads the part and its photometry, may first save a copy of the
 * block under a chosen identification, builds the Product record, and writes every file into a
 * scratch folder beside the package. The user's own files are then moved in, the old package is
 * renamed aside, the scratch folder takes its name, and the old one is removed. Scratch names
 * carry the process id, so RemoveDeadScratch can clear or restore what an export killed midway
 * left behind. ReadCatalogFolder and RewriteCatalogIndex read every package's produto.json and
 * rewrite catalogo.json from them.
 */
#include "Catalog/PackageWriter.hpp"

#include "AddOn/Log.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogTool.hpp"
#include "Catalog/Sha256.hpp"
#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Photometry/Identification.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PolarCurve.hpp"

#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"
#include "api/PlatformCache.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <signal.h>
#include <unistd.h>

namespace Kandelor::Commands {

namespace {

namespace fs = std::filesystem;

// The file is rewritten from empty, and a failure to open, write or close shows up in fail().
bool WriteWholeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

std::string Utf8(const fs::path& path) {
    return path.string();
}

// A name no other run uses beside the package: ".<name>.<tag>-<pid>-<random>"; the process id tells a leftover of a
// killed export from the folder of one still running.
fs::path ScratchBeside(const fs::path& folder, const std::string& tag) {
    // Seeded once per process and shared by every call.
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    // Sixteen hex digits plus the terminator fill the buffer. For example, folder pacotes/a/luz
    // with tag novo in process 4321 gives pacotes/a/.luz.novo-4321- followed by sixteen hex
    // digits.
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return folder.parent_path() /
           ("." + folder.filename().string() + "." + tag + "-" + std::to_string(::getpid()) + "-" + suffix);
}

// Whether the export that made a scratch folder may still be running. Names without a process id come from older
// versions: left alone for an hour, in case one still runs.
bool ScratchOwnerMayLive(const fs::path& scratch, const std::string& afterTag) {
    // afterTag is what follows "novo-" or "antigo-". Only digits followed by '-' count as a
    // process id.
    const char* first = afterTag.data();
    const char* last = first + afterTag.size();
    long pid = 0;
    auto [end, ec] = std::from_chars(first, last, pid);
    if (ec == std::errc() && end != last && *end == '-' && pid > 0 && pid <= 0x3FFFFFFF)
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    std::error_code error;
    const auto written = fs::last_write_time(scratch, error);
    // Without a usable id, a folder whose time can't be read counts as alive; otherwise a folder
    // counts as alive for an hour after its last write.
    return error || fs::file_time_type::clock::now() - written < std::chrono::hours(1);
}

// Folders that killed exports left beside a package. A staged package of a dead export goes; a set-aside one is put
// back when the package itself is missing (the export died between its two renames), else it goes too.
void RemoveDeadScratch(const fs::path& folder) {
    const std::string prefix = "." + folder.filename().string() + ".";
    std::error_code ec;
    std::vector<fs::path> found;
    // Names are gathered first and acted on afterwards, so no rename or removal happens while the
    // directory is being iterated.
    for (fs::directory_iterator it(folder.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(it->path());
    for (const fs::path& scratch : found) {
        const std::string rest = scratch.filename().string().substr(prefix.size());
        std::string tag;
        for (const char* candidate : {"novo-", "antigo-"})
            if (rest.rfind(candidate, 0) == 0)
                tag = candidate;
        // Skips names without one of the two tags, links, non-folders, and folders whose export
        // may still be running.
        if (tag.empty() || fs::is_symlink(fs::symlink_status(scratch, ec)) || !fs::is_directory(scratch, ec) ||
            ScratchOwnerMayLive(scratch, rest.substr(tag.size())))
            continue;
        // The package is missing while its set-aside copy exists: the export died after moving the
        // old package away and before the new one took its name, so the old one comes back.
        if (tag == "antigo-" && !fs::exists(fs::symlink_status(folder, ec))) {
            fs::rename(scratch, folder, ec);
            Log::Report("Catalogo: " + Utf8(folder) + " restaurado de uma exportacao interrompida.");
            continue;
        }
        fs::remove_all(scratch, ec);
        Log::Report("Catalogo: removida a sobra de uma exportacao interrompida: " + Utf8(scratch));
    }
}

// The files the writer makes in a package; everything else there is the user's and is carried into the new one.
bool WriterOwns(const std::string& name, const std::string& stem) {
    // stem is the name that the block and photometry files are written under in the package.
    return name == "produto.json" || name == stem + ".gsm" || name == stem + ".ies" || name == "curva.png" ||
           name == "imagem.png" || name == "imagem.gif" || name == "imagem.jpg";
}

// Moves the user's entries of one package folder into another; on a failure moves back what it moved.
bool CarryUserEntries(const fs::path& from, const fs::path& to, const std::string& stem,
                      std::vector<std::string>& carried) {
    std::error_code ec;
    std::vector<std::string> names;
    // All names are listed before any is moved, and a listing error moves nothing.
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        if (!WriterOwns(it->path().filename().string(), stem))
            names.push_back(it->path().filename().string());
    if (ec)
        return false;
    for (const std::string& name : names) {
        // An entry already present in the target is never overwritten; finding one counts as a
        // failure.
        if (fs::exists(fs::symlink_status(to / name, ec))) {
            ec = std::make_error_code(std::errc::file_exists);
        } else {
            fs::rename(from / name, to / name, ec);
        }
        if (ec) {
            // Moves back everything in carried, ignoring its own errors, and leaves carried empty.
            for (const std::string& back : carried)
                fs::rename(to / back, from / back, ec);
            carried.clear();
            return false;
        }
        carried.push_back(name);
    }
    return true;
}

} // namespace

// A missing parameter reads as 0.
double ContractParameterNumber(const std::vector<Photometry::ContractParameter>& parameters, const char* name) {
    const Photometry::ContractParameter* p = Photometry::FindContractParameter(parameters, name);
    return p != nullptr ? p->value : 0.0;
}

// Today's date in local time, as year, month and day separated by dashes.
std::string TodayDateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool ReadPartForExport(std::int32_t libraryIndex, PartForExport& part, std::string& error) {
    // part is reset first, so a failure leaves no fields of an earlier part. The location is freed
    // on both paths, and the parameter list is disposed of even when reading it failed.
    part = PartForExport();
    API_LibPart record = ClearedLibPart();
    record.index = libraryIndex;
    if (HostGetLibraryPart(record) != NoError) {
        HostFreeLocation(record.location);
        error = "bloco nao encontrado na biblioteca";
        return false;
    }
    if (record.location != nullptr) {
        part.hasLocation = true;
        part.location = *record.location;
        // A location that doesn't convert to a path leaves path empty, and ReadPartFileBytes then
        // falls back on the location.
        if (part.location.ToPath(&part.path) != NoError)
            part.path.clear();
    }
    HostFreeLocation(record.location);
    part.name = Archicad::ToUtf8(GS::UniString(std::u16string(record.docu_UName)));
    double a = 0, b = 0;
    API_AddParType** list = nullptr;
    if (HostGetLibraryPartParams(libraryIndex, &a, &b, &list) != NoError || list == nullptr) {
        HostDisposeAddPars(&list);
        error = "parametros do bloco ilegiveis";
        return false;
    }
    // A part counts as linear just by holding a parameter named kdLinearVersion, whatever its
    // value.
    part.isLinear = Archicad::FindAddParByName(list, "kdLinearVersion") != nullptr;
    part.parameters = Archicad::FromAddPars(list);
    HostDisposeAddPars(&list);
    return true;
}

// Colour rendering comes from the photometry's keywords when the contract parameters read and give
// a positive value. Otherwise, NaN included, it comes from kdColourRendering, which is 0 when
// missing.
Photometry::LuminaireIdentification
ReadPartIdentification(const std::vector<Photometry::ContractParameter>& parameters) {
    Photometry::LuminaireIdentification id;
    id.manufacturer = ContractParameterText(parameters, "kdManufacturer");
    id.catalogCode = ContractParameterText(parameters, "kdCatalog");
    id.description = ContractParameterText(parameters, "kdLuminaire");
    id.lamp = ContractParameterText(parameters, "kdLamp");
    Photometry::IesPhotometry photometry;
    if (Photometry::ReadContractParameters(parameters, photometry).ok)
        id.colourRendering = Photometry::ColourRenderingFromRaKeyword(photometry);
    if (!(id.colourRendering > 0))
        id.colourRendering = ContractParameterNumber(parameters, "kdColourRendering");
    return id;
}

// Colour rendering is compared after rounding, so 80.4 and 79.6 both read as 80 and match. The
// texts must match exactly.
bool SameIdentification(const Photometry::LuminaireIdentification& a, const Photometry::LuminaireIdentification& b) {
    return a.manufacturer == b.manufacturer && a.catalogCode == b.catalogCode && a.description == b.description &&
           a.lamp == b.lamp && std::round(a.colourRendering) == std::round(b.colourRendering);
}

// Only the first GIFF section that can be read is used. A section whose read fails is skipped, but
// one in an unknown format ends the search with an empty result.
std::string ReadPartPreviewImage(std::int32_t libraryIndex, std::string& extension) {
    GS::Array<API_LibPartSection> sections;
    if (HostGetLibraryPartSectionList(libraryIndex, sections) != NoError)
        return "";
    for (const API_LibPartSection& section : sections) {
        if (section.sectType != API_SectionCode("GIFF"))
            continue;
        GSHandle data = nullptr;
        if (HostGetLibraryPartSection(libraryIndex, section, &data, nullptr) != NoError || data == nullptr) {
            BMKillHandle(&data);
            continue;
        }
        std::string bytes(*data, static_cast<size_t>(BMGetHandleSize(data)));
        BMKillHandle(&data);
        // A section that starts with "image/" carries a type text, ended by a NUL, before the
        // picture. If there is no NUL, nothing is left.
        if (bytes.rfind("image/", 0) == 0) {
            size_t nul = bytes.find('\0');
            bytes = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
        }
        // The kind is told from the first bytes and sets extension. extension is left untouched
        // when nothing is returned.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        if (bytes.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
            extension = "png";
        else if (bytes.rfind("GIF8", 0) == 0)
            extension = "gif";
        else if (bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
            extension = "jpg";
        else
            return "";
        return bytes;
    }
    return "";
}

std::string ReadPartScripts(std::int32_t libraryIndex) {
    GS::Array<API_LibPartSection> sections;
    if (HostGetLibraryPartSectionList(libraryIndex, sections) != NoError)
        return "";
    std::string scripts;
    for (const API_LibPartSection& section : sections) {
        // Collects the texts of the six script sections in the part's section order, each followed
        // by a newline. A section that fails to read adds nothing, and its handle is freed either
        // way.
        if (section.sectType != API_SectionCode("1DSC") && section.sectType != API_SectionCode("2DSC") &&
            section.sectType != API_SectionCode("3DSC") && section.sectType != API_SectionCode("PRSC") &&
            section.sectType != API_SectionCode("UISC") && section.sectType != API_SectionCode("VLSC"))
            continue;
        GSHandle data = nullptr;
        GS::UniString text;
        if (HostGetLibraryPartSection(libraryIndex, section, &data, &text) == NoError)
            scripts += Archicad::ToUtf8(text) + "\n";
        BMKillHandle(&data);
    }
    return scripts;
}

bool ReadPartFileBytes(const PartForExport& part, std::string& bytes) {
    // An empty file counts as unreadable. The stored path is tried first, then a path made anew
    // from the location.
    if (!part.path.empty() && ReadFileBytes(part.path, bytes) && !bytes.empty())
        return true;
    fs::path path;
    return part.hasLocation && part.location.ToPath(&path) == NoError && ReadFileBytes(path, bytes) && !bytes.empty();
}

ExportResult ExportProductPackage(const fs::path& root, std::int32_t libraryIndex, const ExportChoice& choice,
                                  const std::string& date) {
    ExportResult result;
    PartForExport part;
    std::string error;
    if (!ReadPartForExport(libraryIndex, part, error)) {
        result.message = error;
        return result;
    }
    // Linear parts are refused before anything is written.
    if (part.isLinear) {
        result.message = "fita de LED: cada fita e gerada pelo seu proprio percurso, nao vai para o catalogo";
        return result;
    }
    Photometry::IesPhotometry photometry;
    if (Photometry::ContractReadResult read = Photometry::ReadContractParameters(part.parameters, photometry);
        !read.ok) {
        result.message = "fotometria do bloco ilegivel (" + read.error + ")";
        return result;
    }
    std::int32_t blockIndex = libraryIndex;
    std::string savedAs;
    {
        // The chosen identification is applied to a copy. A new block is written only when the
        // resulting identification differs from the block's, and the export then continues from
        // that new block.
        Photometry::IesPhotometry renamed = photometry;
        Photometry::ApplyIdentification(choice.identification, renamed);
        Photometry::LuminaireIdentification wanted = Photometry::IdentificationFromKeywords(renamed);
        if (!SameIdentification(wanted, ReadPartIdentification(part.parameters))) {
            Photometry::LuminaireSettings settings = Photometry::ReadLuminaireSettings(part.parameters);
            std::vector<Photometry::ContractParameter> all = Photometry::WriteContractParameters(renamed, settings);
            Archicad::LuminairePartRequest request;
            request.sourceIndex = libraryIndex;
            request.photometry = renamed;
            request.settings = settings;
            request.name = Archicad::ToUniString(Catalog::BaseBlockName(part.name));
            request.keepSourceParameters = true;
            // Of the written contract parameters, only the five identifying ones are sent;
            // keepSourceParameters is set as well.
            for (const auto& p : all)
                if (p.name == "kdManufacturer" || p.name == "kdCatalog" || p.name == "kdLuminaire" ||
                    p.name == "kdLamp" || p.name == "kdIesKeywords")
                    request.parameterValues.push_back(p);
            Archicad::LuminairePartResult written;
            GSErrCode code = Archicad::CreateLuminairePart(request, written);
            for (const auto& message : written.messages)
                Log::Report("Catalogo: " + message);
            if (code != NoError) {
                result.message =
                    "nao foi possivel gravar o bloco com a nova identificacao (" + Log::ApiErrorName(code) + ")";
                return result;
            }
            result.newLibraryIndex = written.libraryIndex;
            blockIndex = written.libraryIndex;
            savedAs = Archicad::ToUtf8(written.name) + " em " + Archicad::ToUtf8(written.folder);
            // The new block is read back in full, so the package describes the block as saved
            // rather than the request.
            if (!ReadPartForExport(blockIndex, part, error)) {
                result.message = error;
                return result;
            }
            photometry = Photometry::IesPhotometry();
            if (Photometry::ContractReadResult read = Photometry::ReadContractParameters(part.parameters, photometry);
                !read.ok) {
                result.message = "fotometria do bloco novo ilegivel (" + read.error + ")";
                return result;
            }
        }
    }

    Catalog::Product product;
    product.fabricante = ContractParameterText(part.parameters, "kdManufacturer");
    product.catalogo = ContractParameterText(part.parameters, "kdCatalog");
    product.descricao = ContractParameterText(part.parameters, "kdLuminaire");
    product.lampada = ContractParameterText(part.parameters, "kdLamp");
    product.ra = ReadPartIdentification(part.parameters).colourRendering;
    product.fluxo_lm = ContractParameterNumber(part.parameters, "kdLuminousFlux");
    // A flux or wattage parameter that is missing, zero, negative or NaN falls back to the
    // photometry, and a negative total flux is written as 0.
    if (!(product.fluxo_lm > 0))
        product.fluxo_lm = std::max(0.0, Photometry::TotalLuminousFlux(photometry));
    product.potencia_w = ContractParameterNumber(part.parameters, "kdInputWatts");
    if (!(product.potencia_w > 0))
        product.potencia_w = photometry.inputWatts;
    // Dimensions are scaled by 0.3048 when unitsType is 1 and kept as they are otherwise, so a
    // width of 2 becomes 0.6096.
    const double unit = photometry.unitsType == 1 ? 0.3048 : 1.0;
    product.largura_m = photometry.width * unit;
    product.comprimento_m = photometry.length * unit;
    product.altura_m = photometry.height * unit;
    product.bloco = Catalog::BaseBlockName(part.name);
    // A product being replaced keeps the id it is given. Otherwise, the id is derived from the
    // identification texts and the IES file name.
    product.id =
        !choice.replaceProductId.empty()
            ? choice.replaceProductId
            : Catalog::PackageFolderName(product.fabricante, product.catalogo, product.descricao, product.lampada,
                                         ContractParameterText(part.parameters, "kdIesFileName"));
    // Macro calls are looked for in the scripts of the block actually exported, which is the new
    // block when one was written.
    product.macros = Catalog::FindMacroCalls(ReadPartScripts(blockIndex));
    // The id becomes folders in the catalog: checked before anything is written.
    if (!Catalog::IsSafePackagePath(product.id)) {
        result.message = "endereco de produto invalido (" + product.id + "), nada foi gravado";
        return result;
    }

    std::string block;
    if (!ReadPartFileBytes(part, block)) {
        result.message = "o arquivo .gsm do bloco nao pode ser lido (" + Utf8(part.path) +
                         ") - um bloco dentro de um container .lcf ou da biblioteca incorporada precisa ser salvo "
                         "como .gsm antes";
        return result;
    }
    const fs::path folder = root / Catalog::PackageFolderPath(product.id);
    std::error_code ec;
    // Only the parent is created here; the package folder itself appears only through the final
    // rename.
    fs::create_directories(folder.parent_path(), ec);
    if (!fs::is_directory(folder.parent_path(), ec)) {
        result.message = "nao foi possivel criar a pasta " + Utf8(folder);
        return result;
    }
    // A link inside the catalog must not carry the writing into another folder.
    if (!LiesInside(folder.parent_path(), root) || fs::is_symlink(fs::symlink_status(folder, ec))) {
        result.message =
            Utf8(folder) + " passa por uma ligacao simbolica para fora da pasta do catalogo, nada foi gravado";
        return result;
    }
    // Leftovers are cleared or restored before produto.json is read, so a package just restored
    // from its set-aside copy is the one the version is computed from.
    RemoveDeadScratch(folder);
    Json::Value existing;
    bool hasExisting = false;
    {
        std::string text;
        // A missing or unparsable produto.json counts as no existing package.
        hasExisting = ReadFileBytes(folder / "produto.json", text) && Json::Parse(text, existing).ok;
    }
    const std::string digest = Sha256Hex(block);
    product.versao = Catalog::NextProductVersion(hasExisting ? &existing : nullptr, digest);
    // When the stored .gsm digest equals the new one, the export is marked unchanged and keeps the
    // stored date, or today's date when none was stored. Any change in the block's bytes takes
    // today's date.
    if (Catalog::Product stored;
        hasExisting && Catalog::ReadProduct(existing, stored) && SameDigest(stored.gsm.sha256, digest)) {
        result.unchanged = true;
        product.atualizado = stored.atualizado.empty() ? date : stored.atualizado;
    } else {
        product.atualizado = date;
    }
    // Set before staging, so every result from here on names the product, failed or not.
    result.productId = product.id;

    // Everything is written into a staging folder first and swapped in whole.
    const fs::path staging = ScratchBeside(folder, "novo");
    fs::create_directory(staging, ec);
    // Removes the staging folder with everything in it and returns the result with the message. It
    // serves every failure until the swap succeeds.
    auto failStaged = [&](const std::string& message) {
        fs::remove_all(staging, ec);
        result.message = message;
        return result;
    };
    if (ec)
        return failStaged("nao foi possivel criar a pasta " + Utf8(staging));
    const std::string stem = Catalog::LastPathSegment(product.id);
    const std::string relative = Catalog::PackageFolderPath(product.id) + "/";
    auto entry = [&](const std::string& name, const std::string& bytes) {
        // Each entry records its path inside the catalog, its size and its SHA-256, all computed
        // from the same bytes that were written.
        return Catalog::PackageFile{relative + name, static_cast<std::int64_t>(bytes.size()), Sha256Hex(bytes)};
    };
    const std::string ies = Photometry::WriteIesText(photometry);
    if (!WriteWholeFile(staging / (stem + ".gsm"), block) || !WriteWholeFile(staging / (stem + ".ies"), ies))
        return failStaged("falha ao gravar em " + Utf8(folder));
    product.gsm = entry(stem + ".gsm", block);
    product.ies = entry(stem + ".ies", ies);

    // Pictures get the mode of the package's other files, so whoever serves the catalog can serve them.
    const fs::perms published = fs::status(staging / (stem + ".gsm"), ec).permissions();
    // The curve is drawn at 512 and kept only if it is usable, gets written and reads back.
    // Otherwise any partial file is removed and curva stays empty, which the final message
    // reports.
    if (Archicad::RgbaImage curve = Photometry::RenderPolarCurve(photometry, 512); Archicad::ImageUsable(curve)) {
        std::string bytes;
        if (Archicad::WritePngFile(curve, staging / "curva.png") == NoError &&
            ReadFileBytes(staging / "curva.png", bytes)) {
            product.curva = entry("curva.png", bytes);
            fs::permissions(staging / "curva.png", published, ec);
        } else {
            fs::remove(staging / "curva.png", ec);
        }
    }

    // The reference image: chosen now, else the block's preview, else the one the package already has.
    fs::path source = choice.newImagePath;
    if (source.empty()) {
        std::string extension;
        std::string preview = ReadPartPreviewImage(blockIndex, extension);
        // The preview goes into staging under a temporary name so the loader below can open it by
        // path; the loop after the image step removes it.
        if (!preview.empty() && WriteWholeFile(staging / ("imagem-previa." + extension), preview))
            source = staging / ("imagem-previa." + extension);
    }
    // The existing image is used only when nothing new was found and removal was not asked for.
    if (source.empty() && !choice.removeImage)
        for (const char* name : {"imagem.png", "imagem.gif", "imagem.jpg"})
            if (fs::is_regular_file(folder / name)) {
                source = folder / name;
                break;
            }
    // removeImage drops every image source, even one just chosen. Any source is rewritten as
    // imagem.png, so a GIF or JPG becomes a PNG.
    if (!choice.removeImage && !source.empty()) {
        Archicad::RgbaImage image;
        std::string bytes;
        // An unreadable image is only logged, and the export goes on without an image.
        if (Archicad::LoadImageFile(source, 800, image) != NoError || image.width == 0) {
            Log::Report("Catalogo: a imagem " + Utf8(source) + " nao pode ser lida (formatos: PNG, JPG, GIF).");
        } else if (Archicad::WritePngFile(image, staging / "imagem.png") == NoError &&
                   ReadFileBytes(staging / "imagem.png", bytes)) {
            product.imagem = entry("imagem.png", bytes);
            fs::permissions(staging / "imagem.png", published, ec);
        } else {
            fs::remove(staging / "imagem.png", ec);
        }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(staging, ec))
        if (e.path().filename().string().rfind("imagem-previa.", 0) == 0)
            fs::remove(e.path(), ec);

    // produto.json is written last, once every file it lists is in staging.
    if (!WriteWholeFile(staging / "produto.json", Json::Serialize(Catalog::WriteProduct(product))))
        return failStaged("falha ao gravar " + Utf8(folder / "produto.json"));

    // The user's own files in the package (a datasheet, photos) move into the staged one first.
    const bool hadFolder = fs::is_directory(fs::symlink_status(folder, ec));
    std::vector<std::string> carried;
    if (hadFolder && !CarryUserEntries(folder, staging, stem, carried))
        return failStaged("falha ao levar os outros arquivos de " + Utf8(folder) + " para o pacote novo");
    // Moves the carried user files from the given folder back under the package's name. It is used
    // when the swap fails after the carry.
    auto carryBack = [&](const fs::path& from) {
        std::error_code back;
        for (const std::string& name : carried)
            fs::rename(from / name, folder / name, back);
    };
    // Swap: the old package moves aside, the staged one takes its name, the old one goes.
    const fs::path old = ScratchBeside(folder, "antigo");
    if (hadFolder) {
        fs::rename(folder, old, ec);
        if (ec) {
            carryBack(staging);
            return failStaged("falha ao gravar em " + Utf8(folder));
        }
    }
    fs::rename(staging, folder, ec);
    if (ec) {
        if (hadFolder) {
            // The old package takes its name back before the user files return to it from staging.
            fs::rename(old, folder, ec);
            carryBack(staging);
        }
        return failStaged("falha ao gravar em " + Utf8(folder));
    }
    if (hadFolder)
        fs::remove_all(old, ec);

    result.ok = true;
    std::string message = product.id + " (versao " + std::to_string(product.versao) +
                          (result.unchanged ? ", sem mudancas" : "") +
                          "): " + (product.descricao.empty() ? part.name : product.descricao) +
                          (product.lampada.empty() ? "" : " / " + product.lampada);
    if (product.curva.caminho.empty())
        message += ". Sem curva polar (intensidade nula)";
    if (product.imagem.caminho.empty())
        message += ". Sem imagem de referencia: o catalogo mostra so a curva";
    if (product.fabricante.empty())
        message += ". Sem fabricante no bloco: foi para \"sem-fabricante\"";
    if (!product.macros.empty()) {
        std::string names;
        for (const auto& name : product.macros)
            names += (names.empty() ? "" : ", ") + name;
        message += ". ATENCAO: o bloco chama macros que NAO vao no pacote (" + names +
                   ") - quem baixar precisa delas numa biblioteca carregada";
    }
    if (!savedAs.empty())
        message += ". Bloco com a nova identificacao gravado como " + savedAs;
    if (!choice.replaceProductId.empty())
        message += ". Substituiu o produto existente";
    result.message = message;
    return result;
}

} // namespace Kandelor::Commands

namespace Kandelor::Catalog {

// Walks root/pacotes at any depth. Each produto.json that is a regular file and not a link,
// parses, reads as a Product and keeps its paths inside its package becomes one entry. Any other
// file is left out, with a log line when log is set. The result is sorted by id.
std::vector<Product> ReadCatalogFolder(const std::filesystem::path& root, bool log) {
    namespace fs = std::filesystem;
    std::vector<Product> products;
    std::error_code ec;
    fs::recursive_directory_iterator it(root / "pacotes", fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // Staged and set-aside packages are not part of the catalog.
        if (entry.is_directory() && entry.path().filename().string().rfind(".", 0) == 0) {
            // A dot folder is skipped together with everything inside it.
            it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so the separate is_symlink check is what keeps a linked
        // produto.json out.
        if (entry.path().filename() != "produto.json" || !entry.is_regular_file(ec) || entry.is_symlink())
            continue;
        const std::string path = entry.path().string();
        std::string text;
        if (!Commands::ReadFileBytes(entry.path(), text)) {
            if (log)
                Log::Report("Catalogo: nao foi possivel ler " + path + " - fora do indice.");
            continue;
        }
        Json::Value value;
        Json::ParseResult parsed = Json::Parse(text, value);
        if (!parsed.ok) {
            if (log)
                Log::Report("Catalogo: " + path + " invalido (" + parsed.error + ") - fora do indice.");
            continue;
        }
        Product product;
        if (!ReadProduct(value, product)) {
            if (log)
                Log::Report("Catalogo: " + path + " invalido - fora do indice.");
            continue;
        }
        if (std::string unsafe = UnsafeProductPath(product); !unsafe.empty()) {
            if (log)
                Log::Report("Catalogo: " + path + " recusado, " + unsafe + " sai da pasta do pacote - fora do indice.");
            continue;
        }
        products.push_back(std::move(product));
    }
    std::sort(products.begin(), products.end(), [](const Product& a, const Product& b) { return a.id < b.id; });
    return products;
}

// productCount comes from the folder scan whether or not the index gets written, and the write's
// error text is not passed on.
bool RewriteCatalogIndex(const std::filesystem::path& root, const std::string& date, std::int32_t& productCount) {
    std::vector<Product> products = ReadCatalogFolder(root, true);
    productCount = static_cast<std::int32_t>(products.size());
    std::string error;
    return Platform::ReplaceFileNoFollow(root / "catalogo.json", Json::Serialize(WriteCatalogIndex(products, date)),
                                         error);
}

} // namespace Kandelor::Catalog
