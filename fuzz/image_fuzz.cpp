// Fuzz target for the stand-in host's image decoders (PNG, JPEG, GIF): any bytes must decode to an image within
// the size limits or be refused, never crash or read out of bounds. Built by scripts/fuzz-image.sh, not by CMake
// or CI.
#include "api/Image.hpp"
#include "api/PlatformFiles.hpp"
#include "image/ImageCodecs.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The codecs' PNG writer links against the platform layer; the fuzzer never writes files.
namespace Platform {
bool WriteFileNoFollow(const std::filesystem::path&, std::string_view, WriteMode, std::string& error) {
    error = "not in the fuzzer";
    return false;
}
} // namespace Platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ImageCodecs::Decoded image;
    if (ImageCodecs::DecodeBytes(std::string_view(reinterpret_cast<const char*>(data), size), image)) {
        if (image.width < 1 || image.height < 1 || image.width > GX::MaxImageSide || image.height > GX::MaxImageSide ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            std::abort();
    }
    return 0;
}
