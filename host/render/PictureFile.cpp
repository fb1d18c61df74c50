/*
 * Turns a finished cairo surface into bytes in memory and hands them to the platform layer, which
 * replaces the target file in one step. AppendBytes is the stream callback, with a std::string as
 * its closure. FinishPicture destroys the surface, so it comes after all drawing.
 */
#include "render/PictureFile.hpp"

#include "api/PlatformCache.hpp"

namespace Host::Render {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool FinishPicture(cairo_surface_t* surface, Format format, std::string& bytes, const std::filesystem::path& file,
                   std::string& error) {
    if (format == Format::Png)
        cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    else
        cairo_surface_finish(surface);
    // Read before the surface is destroyed; a failed PNG encode or PDF/SVG finish returns here,
    // and the file is then not written.
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo: ") + cairo_status_to_string(status);
        return false;
    }
    return Platform::ReplaceFileNoFollow(file, bytes, error);
}

} // namespace Host::Render
