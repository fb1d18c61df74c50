/*
 * Picks the output format from a file's extension alone, lowercased first, so "shot.PDF" gives Pdf
 * while a path with no extension gives none.
 */
#include "render/Request.hpp"

#include <cctype>
#include <string>

namespace Host::Render {

std::optional<Format> FormatForPath(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png")
        return Format::Png;
    if (extension == ".svg")
        return Format::Svg;
    if (extension == ".pdf")
        return Format::Pdf;
    return std::nullopt;
}

} // namespace Host::Render
