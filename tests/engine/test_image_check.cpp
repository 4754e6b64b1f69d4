// Picture files are checked before any decoder sees them: only PNG and JPEG, told apart by
// signature; PNG chunks within the file, with good CRCs, in the standard's order and numbers;
// JPEG markers walked to the frame header; no side above kMaxImageSide, no file above
// kMaxImageFileBytes. A refused file loads as an empty image with one log line saying why.
#include "test_image_support.h"
#include "test_platform_support.h"

#include <engine/render/Image.h>
#include <engine/render/ImageCheck.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;
using namespace image_test;
using ::testing::HasSubstr;

const Chunk kText{"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}};

// The base case: 2 x 2, 8-bit palette of red and blue, blue half transparent.
const Chunk kIHDR = ihdr(2, 2, 8, 3);
const Chunk kPLTE{"PLTE", {255, 0, 0, 0, 0, 255}};
const Chunk kTRNS{"tRNS", {255, 128}};
const Chunk kIDAT = idat({0, 0, 1, 0, 1, 0});

std::string check(const Bytes& bytes, std::optional<ImageHeader>* header = nullptr) {
    std::string why;
    const std::optional<ImageHeader> got = checkImage(bytes.data(), bytes.size(), why);
    if (header) *header = got;
    return got ? std::string() : why;
}

// --- Accepted -----------------------------------------------------------------------------

TEST(ImageCheck, AValidPaletteImageWithTransparencyPassesAndDecodes) {
    const Bytes bytes = png({kIHDR, kPLTE, kTRNS, kText, kIDAT, kIEND});
    std::optional<ImageHeader> header;
    ASSERT_EQ(check(bytes, &header), "");
    EXPECT_EQ(header->format, ImageHeader::Format::PNG);
    EXPECT_EQ(header->width, 2);
    EXPECT_EQ(header->height, 2);

    const Image image = Image::loadFromMemory(bytes.data(), bytes.size(), "base.png");
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixel(0, 0), Color4B(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(0, 1), Color4B(0, 0, 255, 128));
}

TEST(ImageCheck, EveryColourTypeWithItsOwnTransparencyPasses) {
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    };
    const std::vector<Case> cases = {
        {"gray + tRNS", {ihdr(3, 1, 8, 0), {"tRNS", {0, 7}}, idat(rows(3, 1, 1)), kIEND}},
        {"gray 1-bit", {ihdr(8, 1, 1, 0), idat(rows(1, 1, 1)), kIEND}},
        {"RGB + tRNS",
         {ihdr(3, 1, 8, 2), {"tRNS", {0, 1, 0, 2, 0, 3}}, idat(rows(3, 1, 3)), kIEND}},
        {"RGB 16-bit + PLTE", {ihdr(1, 1, 16, 2), kPLTE, idat(rows(1, 1, 6)), kIEND}},
        {"gray + alpha", {ihdr(1, 1, 8, 4), idat(rows(1, 1, 2)), kIEND}},
        {"RGBA, text after IDAT", {ihdr(2, 1, 8, 6), idat(rows(2, 1, 4)), kText, kIEND}},
        {"palette, 2-bit, tRNS shorter than the palette",
         {ihdr(4, 1, 2, 3), {"PLTE", Bytes(12, 9)}, {"tRNS", {0}}, idat(rows(1, 1, 1)), kIEND}},
        {"interlaced", {ihdr(3, 3, 8, 6, 1), idat(Bytes(42, 0)), kIEND}},
        // Exactly at the limit; only the header matters to the check.
        {"4096 x 4096", {ihdr(4096, 4096, 8, 6), idat(rows(1, 1, 4)), kIEND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(png(c.chunks)), "");
    }
    // A few decode too, through the one checked path.
    for (std::size_t i : {0u, 2u, 5u}) {
        SCOPED_TRACE(cases[i].what);
        const Bytes bytes = png(cases[i].chunks);
        EXPECT_FALSE(Image::loadFromMemory(bytes.data(), bytes.size(), "ok.png").empty());
    }
}

// --- Refused ------------------------------------------------------------------------------

struct Refusal {
    const char* what;
    Bytes bytes;
    std::string reason;  // found within the reason given
};

Bytes plus(Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Each case differs from the valid base in one way. Several of them (tRNS after IDAT or
// before PLTE, a tRNS longer than the palette, a bad tRNS CRC) libpng shrugs off with a
// warning, so a refusal there shows the check turned them away, not the decoder.
std::vector<Refusal> malformedPngs() {
    const Chunk gray = ihdr(2, 2, 8, 0);
    const Chunk grayData = idat(rows(2, 2, 1));
    const Chunk rgb = ihdr(2, 2, 8, 2);
    const Chunk rgbData = idat(rows(2, 2, 3));
    const Chunk rgba = ihdr(2, 2, 8, 6);
    const Chunk rgbaData = idat(rows(2, 2, 4));
    Chunk badIhdr = kIHDR;
    badIhdr.body.pop_back();
    Chunk badType = kText;
    badType.type = "tE#t";
    const Bytes base = png({kIHDR, kPLTE, kTRNS, kIDAT, kIEND});
    return {
        {"signature only", png({}), "no IHDR"},
        {"CRC of tRNS", png({kIHDR, kPLTE, withBadCrc(kTRNS), kIDAT, kIEND}),
         "CRC mismatch in chunk tRNS"},
        {"CRC of IHDR", png({withBadCrc(kIHDR), kPLTE, kIDAT, kIEND}),
         "CRC mismatch in chunk IHDR"},
        {"length above 2^31", png({kIHDR, kPLTE, withLength(kTRNS, 0xFFFFFFF0), kIDAT, kIEND}),
         "runs past the end"},
        {"cut in the middle of a chunk", Bytes(base.begin(), base.end() - 20), "runs past the end"},
        {"cut in a chunk's header", plus(png({kIHDR, kPLTE, kIDAT}), {0, 0, 0}), "truncated chunk"},
        {"bad chunk type", png({kIHDR, kPLTE, badType, kIDAT, kIEND}), "bad chunk type"},
        {"unknown critical chunk", png({kIHDR, kPLTE, {"ABCD", {}}, kIDAT, kIEND}),
         "unknown critical chunk ABCD"},
        // IHDR
        {"PLTE first", png({kPLTE, kIHDR, kIDAT, kIEND}), "first chunk is PLTE, not IHDR"},
        {"IHDR of 12 bytes", png({badIhdr, kPLTE, kIDAT, kIEND}), "IHDR of 12 bytes"},
        {"second IHDR", png({kIHDR, kIHDR, kPLTE, kIDAT, kIEND}), "second IHDR"},
        {"16-bit palette", png({ihdr(2, 2, 16, 3), kPLTE, kIDAT, kIEND}),
         "bit depth 16 with colour type 3"},
        {"colour type 5", png({ihdr(2, 2, 8, 5), kIDAT, kIEND}), "colour type 5"},
        {"interlace method 2", png({ihdr(2, 2, 8, 3, 2), kPLTE, kIDAT, kIEND}), "interlace"},
        {"zero width", png({ihdr(0, 2, 8, 3), kPLTE, kIDAT, kIEND}), "0x2 has no pixels"},
        {"20000 x 20000", png({ihdr(20000, 20000, 8, 6), rgbaData, kIEND}),
         "20000x20000 is above the 4096x4096 limit"},
        {"4097 wide", png({ihdr(4097, 1, 8, 6), rgbaData, kIEND}), "4097x1 is above"},
        {"4097 high", png({ihdr(1, 4097, 8, 6), rgbaData, kIEND}), "1x4097 is above"},
        // PLTE
        {"palette image without PLTE", png({kIHDR, kIDAT, kIEND}), "IDAT before PLTE"},
        {"PLTE in a gray image", png({gray, kPLTE, grayData, kIEND}),
         "PLTE in a picture of colour type 0"},
        {"PLTE of 7 bytes", png({kIHDR, {"PLTE", Bytes(7, 1)}, kIDAT, kIEND}), "PLTE of 7 bytes"},
        {"PLTE too long for 1 bit", png({ihdr(2, 2, 1, 3), {"PLTE", Bytes(9, 1)}, kIDAT, kIEND}),
         "PLTE of 3 colours for bit depth 1"},
        {"second PLTE", png({kIHDR, kPLTE, kPLTE, kIDAT, kIEND}), "second PLTE"},
        {"PLTE after IDAT", png({rgb, rgbData, kPLTE, kIEND}), "PLTE after IDAT"},
        // tRNS
        {"tRNS before PLTE", png({kIHDR, kTRNS, kPLTE, kIDAT, kIEND}), "tRNS before PLTE"},
        {"tRNS before PLTE, RGB", png({rgb, {"tRNS", Bytes(6, 0)}, kPLTE, rgbData, kIEND}),
         "tRNS before PLTE"},
        {"tRNS after IDAT", png({kIHDR, kPLTE, kIDAT, kTRNS, kIEND}), "tRNS after IDAT"},
        {"tRNS longer than the palette", png({kIHDR, kPLTE, {"tRNS", {1, 2, 3}}, kIDAT, kIEND}),
         "tRNS of 3 bytes for a palette of 2 colours"},
        {"tRNS of 300 bytes", png({kIHDR, kPLTE, {"tRNS", Bytes(300, 0)}, kIDAT, kIEND}),
         "tRNS of 300 bytes for a palette of 2 colours"},
        {"empty tRNS", png({kIHDR, kPLTE, {"tRNS", {}}, kIDAT, kIEND}), "tRNS of 0 bytes"},
        {"second tRNS", png({kIHDR, kPLTE, kTRNS, kTRNS, kIDAT, kIEND}), "second tRNS"},
        {"tRNS with alpha", png({rgba, {"tRNS", Bytes(6, 0)}, rgbaData, kIEND}),
         "colour type 6, which has alpha"},
        {"tRNS of 6 for gray", png({gray, {"tRNS", Bytes(6, 0)}, grayData, kIEND}),
         "tRNS of 6 bytes, not 2"},
        {"tRNS of 2 for RGB", png({rgb, {"tRNS", Bytes(2, 0)}, rgbData, kIEND}),
         "tRNS of 2 bytes, not 6"},
        // IDAT and IEND
        {"IDAT split by tEXt", png({kIHDR, kPLTE, kIDAT, kText, kIDAT, kIEND}),
         "IDAT chunks are not consecutive"},
        {"no IDAT", png({kIHDR, kPLTE, kIEND}), "no IDAT before IEND"},
        {"no IEND", png({kIHDR, kPLTE, kTRNS, kIDAT}), "file ends before IEND"},
        {"IEND not empty", png({kIHDR, kPLTE, kIDAT, {"IEND", {0}}}), "IEND is not empty"},
        {"chunk after IEND", png({kIHDR, kPLTE, kIDAT, kIEND, kText}), "data after IEND"},
        {"bytes after IEND", plus(base, {0}), "data after IEND"},
    };
}

TEST(ImageCheck, EachMalformedPngIsRefusedWithItsReasonBeforeDecoding) {
    platform_test::LogCapture log;
    for (const Refusal& c : malformedPngs()) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(check(c.bytes), HasSubstr(c.reason));
        log.clear();
        const Image image = Image::loadFromMemory(c.bytes.data(), c.bytes.size(), "bad.png");
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(log.count({"bad.png", c.reason}), 1u) << log.joined();
    }
}

// Before the check, this file sent SDL_image and libpng round the same bytes for ever,
// printing a warning each time. The decode runs in a child with 10 seconds and no stderr,
// so a hang fails the test instead of stalling the run.
TEST(ImageCheckDeathTest, AChunkRunningPastTheEndCannotHangTheDecoder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes bytes = png({kIHDR, kPLTE, withLength(kTRNS, 1000), kIDAT, kIEND});
    EXPECT_THAT(check(bytes), HasSubstr("chunk tRNS of 1000 bytes runs past the end"));
    EXPECT_EXIT(
        {
            alarm(10);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, 2);
            const Image image = Image::loadFromMemory(bytes.data(), bytes.size(), "endless.png");
            _exit(image.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- JPEG and other formats ---------------------------------------------------------------

class ImageCheckJpeg : public ::testing::Test {
protected:
    void SetUp() override {
        Image image{24, 16, Bytes(24 * 16 * 4, 200)};
        const std::string path = dir_ / "small.jpg";
        ASSERT_TRUE(image.saveJPG(path));
        std::ifstream in(path, std::ios::binary);
        jpeg_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The encoder writes baseline frames.
        for (std::size_t i = 2; i + 1 < jpeg_.size(); ++i)
            if (jpeg_[i] == 0xFF && jpeg_[i + 1] == 0xC0) {
                sof_ = i;
                break;
            }
        ASSERT_GT(sof_, 0u);
    }
    // The file with the frame header's height and width replaced.
    Bytes sized(int width, int height) const {
        Bytes b = jpeg_;
        b[sof_ + 5] = static_cast<std::uint8_t>(height >> 8);
        b[sof_ + 6] = static_cast<std::uint8_t>(height);
        b[sof_ + 7] = static_cast<std::uint8_t>(width >> 8);
        b[sof_ + 8] = static_cast<std::uint8_t>(width);
        return b;
    }
    // The file with n more (empty) scans before its EOI.
    Bytes withScans(int n) const {
        Bytes b(jpeg_.begin(), jpeg_.end() - 2);
        for (int i = 0; i < n; ++i)
            b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34});
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    }

    platform_test::TempDir dir_;
    Bytes jpeg_;
    std::size_t sof_ = 0;
};

TEST_F(ImageCheckJpeg, AValidJpegPassesWithTheFrameHeadersSizeAndDecodes) {
    std::optional<ImageHeader> header;
    ASSERT_EQ(check(jpeg_, &header), "");
    EXPECT_EQ(header->format, ImageHeader::Format::JPEG);
    EXPECT_EQ(header->width, 24);
    EXPECT_EQ(header->height, 16);
    // By signature: the name says PNG, the bytes say JPEG.
    const Image image = Image::loadFromMemory(jpeg_.data(), jpeg_.size(), "really_a.png");
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 16);
    // A file that stops inside its scan is left to the decoder, which ends it cleanly.
    EXPECT_EQ(check(Bytes(jpeg_.begin(), jpeg_.end() - 10)), "");
    EXPECT_EQ(check(withScans(kMaxJpegScans - 1)), "");
}

TEST_F(ImageCheckJpeg, MalformedOrOversizedJpegsAreRefused) {
    const Bytes soi = {0xFF, 0xD8};
    const Bytes app0 = {0xFF, 0xE0, 0, 4, 0, 0};
    Bytes twoComponents = jpeg_;
    twoComponents[sof_ + 9] = 2;
    ASSERT_EQ(jpeg_[3], 0xE0) << "the encoder starts with APP0";
    Bytes longSegment = jpeg_;
    longSegment[4] = 0xFF;
    longSegment[5] = 0xFF;
    const std::vector<Refusal> cases = {
        {"20000 x 20000", sized(20000, 20000), "20000x20000 is above the 4096x4096 limit"},
        {"4097 wide", sized(4097, 16), "4097x16 is above"},
        {"height given later", sized(24, 0), "DNL"},
        {"zero width", sized(0, 16), "0x16 has no pixels"},
        {"two components", twoComponents, "JPEG of 2 components"},
        {"segment past the end", longSegment, "runs past the end"},
        {"cut inside the frame header", Bytes(jpeg_.begin(), jpeg_.begin() + sof_ + 6),
         "runs past the end"},
        {"SOI and a fill byte", plus(soi, {0xFF}), "JPEG without a frame header"},
        {"EOI before the frame header", plus(plus(soi, app0), {0xFF, 0xD9}),
         "JPEG without a frame header"},
        {"scan before the frame header",
         plus(soi, {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9}), "scan before the frame"},
        {"garbage between segments", plus(plus(soi, app0), {0x42, 0xFF, 0xD9}),
         "no JPEG marker at byte 8"},
        {"too many scans", withScans(kMaxJpegScans), "more than 100 scans"},
    };
    platform_test::LogCapture log;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(check(c.bytes), HasSubstr(c.reason));
        log.clear();
        EXPECT_TRUE(Image::loadFromMemory(c.bytes.data(), c.bytes.size(), "bad.jpg").empty());
        EXPECT_EQ(log.count({"bad.jpg", c.reason}), 1u) << log.joined();
    }
}

TEST(ImageCheck, OnlyPngAndJpegSignaturesAreTaken) {
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // 30 bytes of PPM that ask for a 100000 x 93333 picture: 28 GB.
    const Bytes ppm = text("P6\n100000 93333\n255\n0123456789");
    ASSERT_EQ(ppm.size(), 30u);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"PPM", ppm},
        {"GIF", text("GIF89a\x10\x27\x10\x27")},
        {"BMP", text("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00")},
        {"text", text("this is not a picture")},
        {"PNG signature cut", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a}},
        {"JPEG signature cut", Bytes{0xFF, 0xD8}},
    };
    platform_test::LogCapture log;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(check(bytes), "not a PNG or JPEG file");
        log.clear();
        EXPECT_TRUE(Image::loadFromMemory(bytes.data(), bytes.size(), "other.png").empty());
        EXPECT_EQ(log.count({"other.png", "not a PNG or JPEG file"}), 1u) << log.joined();
    }
    std::string why;
    EXPECT_FALSE(checkImage(nullptr, 0, why));
    EXPECT_EQ(why, "empty file");
}

// A file above the cap is refused before it is read; the head here is a good PNG, and
// the decoder would take the file, as it stops at IEND.
TEST(ImageCheck, APictureFileAboveTheSizeCapIsNotRead) {
    platform_test::TempDir dir;
    const std::string path = dir / "huge.png";
    const Bytes head = png({kIHDR, kPLTE, kTRNS, kIDAT, kIEND});
    writeFile(path, head);
    std::filesystem::resize_file(path, kMaxImageFileBytes + 1);  // sparse: costs no disk
    platform_test::LogCapture log;
    EXPECT_TRUE(Image::load(path).empty());
    EXPECT_EQ(log.count({"huge.png", "is above the 32 MiB limit"}), 1u) << log.joined();

    std::filesystem::resize_file(path, kMaxImageFileBytes);
    std::string why;
    const Image atCap = Image::tryLoad(path, why);
    EXPECT_EQ(why, "data after IEND");  // read in full, then checked
    EXPECT_TRUE(atCap.empty());

    // The same cap holds for bytes already in memory.
    Bytes big(kMaxImageFileBytes + 1, 0);
    std::copy(head.begin(), head.end(), big.begin());
    EXPECT_THAT(check(big), HasSubstr("is above the 32 MiB limit"));
}

}  // namespace
