/*
 * Chooses, reads and parses the IES file that a luminaire is built from, and proposes the name of
 * the new library part. ChooseIesFile runs a file dialog filtered by the IES file type, which
 * IesFileType registers when the host lacks it. It then reads the bytes with ReadWholeFile, parses
 * them, reports warnings and fills the caller's record. The record's fileName is set before
 * reading, so a caller can tell a cancel (still empty) from a failure.
 */
#include "LightSources/IesFileChoice.hpp"

#include "AddOn/Log.hpp"
#include "Photometry/Utf8Text.hpp"

#include "api/DG.hpp"
#include "api/FileTypes.hpp"
#include "api/IOFile.hpp"

#include <algorithm>

namespace Kandelor::Commands {

namespace {

// Only A to Z are folded, which is all the extension comparison below needs.
std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

// Cuts at the last dot: "lamp.v2.ies" gives "lamp.v2". A name without a dot or starting with one,
// such as ".ies", is returned whole.
GS::UniString WithoutExtension(const GS::UniString& name) {
    const std::u16string& units = name.ToUStr();
    const std::size_t dot = units.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return name;
    return GS::UniString(units.substr(0, dot));
}

} // namespace

// The type is looked up first and only added when unknown, so repeated calls reuse one
// registration.
std::int32_t IesFileType() {
    const FTM::FileType type("Fotometria IES", "ies");
    FTM::TypeID id = FTM::FileTypeManager::SearchForType(type);
    if (id == FTM::UnknownType) {
        FTM::FileTypeManager manager("Solvane");
        id = manager.AddType(type);
    }
    return id;
}

bool ReadWholeFile(const IO::Location& file, std::string& bytes, std::uint64_t maxBytes) {
    bytes.clear();
    IO::File in(file);
    std::uint64_t length = 0;
    // The size is checked before any allocation, so an oversized file is refused without reading
    // it.
    if (in.Open() != NoError || in.GetDataLength(&length) != NoError || length > maxBytes)
        return false;
    bytes.resize(std::size_t(length));
    std::uint64_t read = 0;
    // A short or failed read clears the output, so a false result never leaves partial bytes.
    if (in.ReadBin(bytes.data(), length, &read) != NoError || read != length) {
        bytes.clear();
        return false;
    }
    in.Close();
    return true;
}

bool ChooseIesFile(IesFileChoice& choice) {
    DG::FileDialog dialog(DG::FileDialog::OpenFile);
    dialog.AddFilter(IesFileType(), "Fotometria IES (*.ies)");
    dialog.SetTitle("Escolha o arquivo IES da luminaria");
    if (!dialog.Invoke())
        return false;

    // The names are filled before reading, so they stay set even when the file is then refused.
    choice.location = dialog.GetSelectedFile();
    choice.location.GetLastLocalName(&choice.fileName);
    choice.baseName = WithoutExtension(choice.fileName);

    std::string bytes;
    if (!ReadWholeFile(choice.location, bytes)) {
        Log::ReportAlert("Nao foi possivel ler o arquivo IES.");
        return false;
    }
    const Photometry::IesReadResult result = Photometry::ReadIesText(bytes, choice.photometry);
    if (!result.ok) {
        Log::ReportAlert("O arquivo IES foi recusado: " + result.error);
        return false;
    }
    choice.warnings = result.warnings;
    for (const std::string& warning : choice.warnings)
        Log::Report("aviso do IES: " + warning);
    // Keyword values and other lines pass through ToValidUtf8 before they are shown or written.
    for (Photometry::IesKeyword& keyword : choice.photometry.keywords)
        keyword.value = Photometry::ToValidUtf8(keyword.value);
    for (std::string& line : choice.photometry.otherLines)
        line = Photometry::ToValidUtf8(line);
    return true;
}

// The suffix test uses a lowered copy, while the cut is made on the original, so "Lamp.GSM" gives
// "Lamp". A name that is only the suffix is kept as it is.
GS::UniString StripPartExtension(const GS::UniString& name) {
    const std::u16string lower = LowerAscii(name.ToUStr());
    for (const std::u16string suffix : {u".skp", u".gsm", u".ies"})
        if (lower.size() > suffix.size() && lower.ends_with(suffix))
            return GS::UniString(name.ToUStr().substr(0, name.GetLength() - suffix.size()));
    return name;
}

// With source "Pendant.skp" and IES "PD-100", the result is "Pendant - PD-100". When one name
// contains the other, as with "PD-100.skp", the result is "PD-100 - IES". Without a source, the
// IES name is used with " - IES". With neither, a fixed name is returned.
GS::UniString DefaultPartName(const GS::UniString& sourcePartName, const GS::UniString& iesBaseName) {
    const GS::UniString s = StripPartExtension(sourcePartName);
    if (!s.IsEmpty()) {
        const std::u16string& a = s.ToUStr();
        const std::u16string& b = iesBaseName.ToUStr();
        if (!b.empty() && a.find(b) == std::u16string::npos && b.find(a) == std::u16string::npos)
            return s + GS::UniString(" - ") + iesBaseName;
        return s + GS::UniString(" - IES");
    }
    if (!iesBaseName.IsEmpty())
        return iesBaseName + GS::UniString(" - IES");
    return GS::UniString("Luminaria IES");
}

} // namespace Kandelor::Commands
