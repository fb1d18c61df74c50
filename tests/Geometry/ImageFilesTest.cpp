#include "LibraryParts/ImageFiles.hpp"

#include "Geometry/ImageOutput.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>

using namespace Kandelor::Archicad;

namespace {

RgbaImage Gradient(int32_t w, int32_t h) {
    RgbaImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>(255 - (x + y) % 200);
        }
    return img;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

class ImageFiles : public ::testing::Test {
protected:
    std::filesystem::path folder = Kandelor::TestImages::OutputFolder();
};

} // namespace

TEST_F(ImageFiles, PngRoundTripKeepsEveryByteAndWrites72Dpi) {
    const RgbaImage img = Gradient(37, 21);
    const auto file = folder / "roundtrip.png";
    ASSERT_EQ(WritePngFile(img, file), NoError);
    RgbaImage back;
    ASSERT_EQ(LoadImageFile(file, 1000, back), NoError);
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.pixels, img.pixels);
    const std::string bytes = ReadAll(file);
    const size_t at = bytes.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 4, 9), BigEndian(2835) + BigEndian(2835) + std::string(1, '\1'));
}

TEST_F(ImageFiles, LoadSamplesDownByWholeSteps) {
    struct Case {
        int32_t w, h, maxSize, ew, eh;
    };
    const Case cases[] = {{250, 120, 100, 84, 40}, {100, 50, 100, 100, 50}, {100, 50, 500, 100, 50},
                          {100, 50, 0, 1, 1},      {100, 50, -5, 1, 1},     {100, 50, INT32_MAX, 100, 50}};
    for (const Case& c : cases) {
        const auto file = folder / "sampled.png";
        const RgbaImage img = Gradient(c.w, c.h);
        ASSERT_EQ(WritePngFile(img, file), NoError);
        RgbaImage back;
        ASSERT_EQ(LoadImageFile(file, c.maxSize, back), NoError);
        EXPECT_EQ(back.width, c.ew) << c.w << "x" << c.h << " max " << c.maxSize;
        EXPECT_EQ(back.height, c.eh) << c.w << "x" << c.h << " max " << c.maxSize;
        // Nearest pixel: result (x, y) is source (x * step, y * step).
        const int64_t m = std::max(c.maxSize, 1);
        const int32_t step = static_cast<int32_t>((std::max(c.w, c.h) + m - 1) / m);
        const int32_t x = back.width - 1, y = back.height - 1;
        EXPECT_EQ(back.pixels[(static_cast<size_t>(y) * back.width + x) * 4],
                  img.pixels[(static_cast<size_t>(y * step) * c.w + x * step) * 4]);
    }
}

TEST_F(ImageFiles, EmptyImageIsNotWritten) {
    const auto file = folder / "never.png";
    std::filesystem::remove(file);
    EXPECT_EQ(WritePngFile(RgbaImage{}, file), APIERR_BADPARS);
    EXPECT_EQ(WritePngFile(RgbaImage{2, 2, {1, 2, 3}}, file), APIERR_BADPARS);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ImageFiles, UnreadableAndOversizedFilesAreRefused) {
    RgbaImage img;
    EXPECT_EQ(LoadImageFile(folder / "missing.png", 100, img), APIERR_GENERAL);
    WriteAll(folder / "garbage.png", "not an image at all");
    EXPECT_EQ(LoadImageFile(folder / "garbage.png", 100, img), APIERR_GENERAL);

    // A valid PNG header claiming 100000 x 100000 pixels in a file of a few dozen bytes.
    std::string ihdr = "IHDR" + BigEndian(100000) + BigEndian(100000) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr + BigEndian(Crc32(ihdr)) +
                            BigEndian(0) + "IEND" + BigEndian(Crc32("IEND"));
    WriteAll(folder / "huge.png", png);
    EXPECT_EQ(LoadImageFile(folder / "huge.png", 100, img), APIERR_GENERAL);

    // A GIF whose logical screen is 65535 x 65535.
    const std::string gif = std::string("GIF89a\xff\xff\xff\xff\x80\x00\x00", 13) + std::string(6, '\0') +
                            std::string("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b", 16);
    WriteAll(folder / "huge.gif", gif);
    EXPECT_EQ(LoadImageFile(folder / "huge.gif", 100, img), APIERR_GENERAL);
}

TEST_F(ImageFiles, GifFirstFrameWithTransparency) {
    // 2 x 1 pixels: red, then the transparent index 1.
    const std::string gif = std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00", 13) +
                            std::string("\xff\x00\x00\x00\x00\xff", 6) +
                            std::string("\x21\xf9\x04\x01\x00\x00\x01\x00", 8) +
                            std::string("\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b", 16);
    WriteAll(folder / "two.gif", gif);
    RgbaImage img;
    ASSERT_EQ(LoadImageFile(folder / "two.gif", 100, img), NoError);
    ASSERT_EQ(img.width, 2);
    EXPECT_EQ(img.pixels[0], 255);
    EXPECT_EQ(img.pixels[3], 255);
    EXPECT_EQ(img.pixels[7], 0);
}

TEST(PixMapChannelOrder, HostPixmapIsBlueGreenRedAlpha) {
    GX::PixMap* pixMap = GX::CreatePixMap(3, 2, 72, 72);
    ASSERT_NE(pixMap, nullptr);
    EXPECT_EQ(PixMapChannelOrder(pixMap), 1);
    GX::DeletePixMap(pixMap);
    EXPECT_EQ(PixMapChannelOrder(nullptr), 0);
}

// Every prefix of a valid PNG and GIF is refused cleanly (the sanitizers watch the decoders' error paths).
TEST_F(ImageFiles, TruncatedFilesAreRefused) {
    const auto png = folder / "whole.png";
    ASSERT_EQ(WritePngFile(Gradient(9, 7), png), NoError);
    const std::string bytes = ReadAll(png);
    const std::string gif = std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00", 13) +
                            std::string("\xff\x00\x00\x00\x00\xff", 6) +
                            std::string("\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b", 16);
    for (const std::string* whole : {&bytes, &gif})
        for (size_t n = 1; n + 1 < whole->size(); n += 3) {
            const auto cut = folder / "cut.img";
            WriteAll(cut, whole->substr(0, n));
            RgbaImage img;
            const GSErrCode err = LoadImageFile(cut, 100, img);
            // A GIF cut after its image data still decodes; anything shorter must fail without harm.
            if (err == NoError)
                EXPECT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height * 4);
            else
                EXPECT_EQ(err, APIERR_GENERAL);
        }
}

// A hand-made baseline JPEG: one 8 x 8 grey block (DC only, unit quantisation), decoded to opaque grey.
TEST_F(ImageFiles, JpegIsRead) {
    std::string jpeg("\xff\xd8", 2);
    jpeg += std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');
    jpeg += std::string("\xff\xc0\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    jpeg += std::string("\xff\xc4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string("\x08", 1);
    jpeg += std::string("\xff\xc4\x00\x14\x10\x01", 6) + std::string(15, '\0') + std::string("\x00", 1);
    jpeg += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
    // DC difference 128 (category 8, bits 10000000), then end of block; padded with ones.
    jpeg += std::string("\x40\x3f\xff\xd9", 4);
    WriteAll(folder / "grey.jpg", jpeg);
    RgbaImage img;
    ASSERT_EQ(LoadImageFile(folder / "grey.jpg", 100, img), NoError);
    ASSERT_EQ(img.width, 8);
    ASSERT_EQ(img.height, 8);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        EXPECT_NEAR(img.pixels[i], 144, 1);
        EXPECT_EQ(img.pixels[i], img.pixels[i + 2]);
        EXPECT_EQ(img.pixels[i + 3], 255);
    }
    // A header claiming 60000 x 60000 is refused before decoding.
    std::string huge = jpeg;
    huge[jpeg.find("\xff\xc0", 0) + 5] = '\xea';
    huge[jpeg.find("\xff\xc0", 0) + 6] = '\x60';
    huge[jpeg.find("\xff\xc0", 0) + 7] = '\xea';
    huge[jpeg.find("\xff\xc0", 0) + 8] = '\x60';
    WriteAll(folder / "huge.jpg", huge);
    EXPECT_EQ(LoadImageFile(folder / "huge.jpg", 100, img), APIERR_GENERAL);
}
