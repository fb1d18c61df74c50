#pragma once
// A picture's bytes on their way to the file: gathered in memory while cairo draws, then put in place whole, so
// that a write that fails (a full disk, a file-size limit) leaves an older picture at the path as it was.

#include "render/Request.hpp"

#include <cairo.h>

#include <filesystem>
#include <string>

namespace Host::Render {

// cairo's stream writer into a std::string.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length);

// Ends the surface (a PNG surface is encoded into bytes, SVG and PDF already wrote there), destroys it and
// replaces the file through a temporary file beside it. False with a one-line error; the file is then untouched.
bool FinishPicture(cairo_surface_t* surface, Format format, std::string& bytes, const std::filesystem::path& file,
                   std::string& error);

} // namespace Host::Render
