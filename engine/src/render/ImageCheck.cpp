/*
 * Checks the structure of a PNG or JPEG held in memory and reports its format and size without
 * decoding any pixels. checkImage tests the file size and the leading bytes, then hands the buffer
 * to checkPng or checkJpeg, which walk it once from front to back. Both take the picture's sides
 * through sized, so one limit holds for both formats. Each refusal ends in an empty optional with
 * the reason in why; on success why is left as it was.
 */
#include <engine/render/ImageCheck.h>

#include <array>
#include <cstring>
#include <utility>

namespace engine {

namespace {

std::uint32_t readU32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would not fit. Bytes 00 00 01 00 give 256.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Returns the empty optional itself, so a caller can set the reason and leave in one statement.
std::optional<ImageHeader> refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return std::nullopt;
}

// The limits are tested while the sides are still unsigned. A PNG width of 0xFFFFFFFF is therefore
// refused as too large instead of turning into -1 in the casts to int below.
std::optional<ImageHeader> sized(ImageHeader::Format format, std::uint32_t width,
                                 std::uint32_t height, std::string& why) {
    if (width == 0 || height == 0)
        return refuse(why, std::to_string(width) + "x" + std::to_string(height) + " has no pixels");
    if (width > static_cast<std::uint32_t>(kMaxImageSide) ||
        height > static_cast<std::uint32_t>(kMaxImageSide))
        return refuse(why, std::to_string(width) + "x" + std::to_string(height) + " is above the " +
                               std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide) +
                               " limit");
    return ImageHeader{format, static_cast<int>(width), static_cast<int>(height)};
}

// --- PNG ----------------------------------------------------------------------------------

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// CRC-32 as PNG defines it (reflected, polynomial 0xEDB88320), over type and body.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight steps, one per bit of n. For n = 128, seven shifts bring the set bit down to 1 and
        // the eighth step gives 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the next input byte, picks the table entry;
    // the other three bytes move down.
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Compares exactly four bytes, as a chunk type has no terminator; case counts.
bool isType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Bit depths the standard allows for each colour type (0 gray, 2 RGB, 3 palette,
// 4 gray + alpha, 6 RGBA).
bool validDepth(int colourType, int depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// The PNG walk. Only the chunks the decoder acts on get rules beyond length and CRC; the
// ancillary rest may sit anywhere between IHDR and IEND.
std::optional<ImageHeader> checkPng(const std::uint8_t* data, std::size_t size, std::string& why) {
    // Stays empty until IHDR has been accepted, so it also serves as the "IHDR seen" flag.
    std::optional<ImageHeader> header;
    int colourType = 0;
    int depth = 0;
    int paletteColours = 0;
    bool seenPalette = false, seenTransparency = false, seenData = false, dataEnded = false;
    bool seenEnd = false;

    // checkImage has matched the signature, so size is at least 8 here.
    std::size_t pos = sizeof(kPngSignature);
    while (pos < size) {
        if (seenEnd) return refuse(why, "data after IEND");
        // 12 bytes is the smallest chunk: length, type and CRC of four bytes each around an empty
        // body. The loop condition keeps size - pos from wrapping.
        if (size - pos < 12) return refuse(why, "truncated chunk at byte " + std::to_string(pos));
        const std::uint32_t length = readU32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        // Tested before the type is made into a name, so the messages below quote letters only.
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return refuse(why, "bad chunk type at byte " + std::to_string(pos));
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // Both bounds: the standard caps lengths at 2^31 - 1, and the body must be here.
        if (length > 0x7FFFFFFFu || length > size - pos - 12)
            return refuse(why, "chunk " + name + " of " + std::to_string(length) +
                                   " bytes runs past the end of the file");
        const std::uint8_t* body = type + 4;
        // The CRC covers type and body but not the length field, and is stored right after the
        // body. With length capped above, length + 4 cannot overflow.
        if (crc32(type, length + 4) != readU32(body + length))
            return refuse(why, "CRC mismatch in chunk " + name);
        // From here the chunk is reached through type and body, as pos is already at the next one.
        // IHDR starts at 8 with 13 bytes of body, so the next chunk starts at 33.
        pos += 12 + static_cast<std::size_t>(length);

        const bool isIHDR = isType(type, "IHDR");
        if (!header && !isIHDR) return refuse(why, "first chunk is " + name + ", not IHDR");
        // Any other chunk after the first IDAT closes the run, and a later IDAT is then refused.
        if (seenData && !isType(type, "IDAT")) dataEnded = true;

        if (isIHDR) {
            if (header) return refuse(why, "second IHDR");
            if (length != 13)
                return refuse(why, "IHDR of " + std::to_string(length) + " bytes, not 13");
            // The length of 13 makes these fixed offsets readable: width at 0, height at 4, then
            // depth, colour type, compression, filter and interlace in one byte each from 8 to 12.
            depth = body[8];
            colourType = body[9];
            if (!validDepth(colourType, depth))
                return refuse(why, "IHDR: bit depth " + std::to_string(depth) +
                                       " with colour type " + std::to_string(colourType));
            if (body[10] != 0 || body[11] != 0 || body[12] > 1)
                return refuse(why, "IHDR: unknown compression, filter or interlace method");
            header = sized(ImageHeader::Format::PNG, readU32(body), readU32(body + 4), why);
            // sized has already filled in why.
            if (!header) return std::nullopt;
        } else if (isType(type, "PLTE")) {
            if (seenPalette) return refuse(why, "second PLTE");
            if (seenData) return refuse(why, "PLTE after IDAT");
            if (seenTransparency) return refuse(why, "tRNS before PLTE");
            // Gray pictures may not carry a palette; for colour types 2 and 6 it is optional, and
            // for 3 the IDAT branch insists on it.
            if (colourType == 0 || colourType == 4)
                return refuse(why,
                              "PLTE in a picture of colour type " + std::to_string(colourType));
            if (length == 0 || length % 3 != 0 || length > 256 * 3)
                return refuse(
                    why, "PLTE of " + std::to_string(length) + " bytes is not 1 to 256 colours");
            paletteColours = static_cast<int>(length / 3);
            // An index of depth bits reaches 1 << depth colours: at depth 2 that is 4, so a PLTE
            // of 15 bytes, 5 colours, is refused.
            if (colourType == 3 && paletteColours > (1 << depth))
                return refuse(why, "PLTE of " + std::to_string(paletteColours) +
                                       " colours for bit depth " + std::to_string(depth));
            seenPalette = true;
        } else if (isType(type, "tRNS")) {
            if (seenTransparency) return refuse(why, "second tRNS");
            if (seenData) return refuse(why, "tRNS after IDAT");
            if (colourType == 4 || colourType == 6)
                return refuse(why, "tRNS in a picture of colour type " +
                                       std::to_string(colourType) + ", which has alpha");
            if (colourType == 3) {
                if (!seenPalette) return refuse(why, "tRNS before PLTE");
                // One alpha byte per palette entry, so PLTE must come first to give the count.
                // Fewer bytes than colours are accepted.
                if (length == 0 || length > static_cast<std::uint32_t>(paletteColours))
                    return refuse(why, "tRNS of " + std::to_string(length) +
                                           " bytes for a palette of " +
                                           std::to_string(paletteColours) + " colours");
            } else {
                // Only colour types 0 and 2 get here: one 16-bit sample for gray, three for RGB.
                const std::uint32_t expected = colourType == 0 ? 2 : 6;
                if (length != expected)
                    return refuse(why, "tRNS of " + std::to_string(length) + " bytes, not " +
                                           std::to_string(expected));
            }
            seenTransparency = true;
        } else if (isType(type, "IDAT")) {
            if (dataEnded) return refuse(why, "IDAT chunks are not consecutive");
            if (colourType == 3 && !seenPalette) return refuse(why, "IDAT before PLTE");
            seenData = true;
        } else if (isType(type, "IEND")) {
            if (length != 0) return refuse(why, "IEND is not empty");
            if (!seenData) return refuse(why, "no IDAT before IEND");
            // The loop goes on, so that a single byte after IEND is caught at its top.
            seenEnd = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            // A critical chunk the decoder does not know: it would give up anyway.
            return refuse(why, "unknown critical chunk " + name);
        }
    }
    // Reached without a header only when nothing follows the signature; any first chunk either
    // sets it or returns.
    if (!header) return refuse(why, "no IHDR");
    if (!seenEnd) return refuse(why, "file ends before IEND");
    return header;
}

// --- JPEG ---------------------------------------------------------------------------------

bool isFrameHeader(std::uint8_t marker) {
    // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::string markerName(std::uint8_t marker) {
    static const char* const kHex = "0123456789ABCDEF";
    // The high and low halves of the byte each pick a digit: 0xC0 gives "FFC0".
    return std::string("FF") + kHex[marker >> 4] + kHex[marker & 15];
}

// Walks the marker segments; the entropy-coded data after each SOS is skipped up to the
// next marker (0xFF then neither 0x00 nor a restart). Every step moves forward, so the
// walk ends within the file. A file that stops without EOI is left to the decoder, which
// ends such a file cleanly.
std::optional<ImageHeader> checkJpeg(const std::uint8_t* data, std::size_t size, std::string& why) {
    std::optional<ImageHeader> header;
    int scans = 0;
    std::size_t pos = 2;  // past SOI
    while (pos < size) {
        if (data[pos] != 0xFF) return refuse(why, "no JPEG marker at byte " + std::to_string(pos));
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        // Fill bytes up to the end of the file count as a missing EOI, not as an error.
        if (pos >= size) break;
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no body
        // 0xFF00 stands for a data byte inside a scan and 0xFFD8 opens a file, so neither can
        // start a segment here.
        if (marker == 0x00 || marker == 0xD8)
            return refuse(why, "misplaced JPEG marker " + markerName(marker));
        if (marker == 0xD9) break;  // EOI
        if (size - pos < 2)
            return refuse(why, "JPEG segment " + markerName(marker) + " is cut off");
        const std::size_t length = readU16(data + pos);
        // The length counts its own two bytes. Below 2, bodySize would wrap round to a huge value.
        if (length < 2 || length > size - pos)
            return refuse(why, "JPEG segment " + markerName(marker) + " of " +
                                   std::to_string(length) + " bytes runs past the end of the file");
        const std::uint8_t* body = data + pos + 2;
        const std::size_t bodySize = length - 2;
        pos += length;

        if (isFrameHeader(marker)) {
            if (header) return refuse(why, "second JPEG frame header");
            if (bodySize < 6) return refuse(why, "JPEG frame header is cut off");
            const int components = body[5];
            if (components != 1 && components != 3 && components != 4)
                return refuse(why, "JPEG of " + std::to_string(components) + " components");
            // Six fixed bytes, then three per component: 15 for a picture of three components.
            if (bodySize != 6 + 3 * static_cast<std::size_t>(components))
                return refuse(why, "JPEG frame header of the wrong length");
            const std::uint16_t height = readU16(body + 1);
            // Zero is caught before sized to give the more exact reason; a zero width is left to
            // sized.
            if (height == 0) return refuse(why, "JPEG height given later (DNL)");
            header = sized(ImageHeader::Format::JPEG, readU16(body + 3), height, why);
            if (!header) return std::nullopt;
        } else if (marker == 0xDA) {
            if (!header) return refuse(why, "JPEG scan before the frame header");
            if (++scans > kMaxJpegScans)
                return refuse(why, "JPEG of more than " + std::to_string(kMaxJpegScans) + " scans");
            // Leaves pos on the 0xFF of the next marker, as the outer loop expects. A lone 0xFF in
            // the last byte is stepped over, which ends the walk.
            while (pos < size) {
                if (data[pos] == 0xFF && pos + 1 < size && data[pos + 1] != 0x00 &&
                    (data[pos + 1] < 0xD0 || data[pos + 1] > 0xD7))
                    break;
                ++pos;
            }
        }
    }
    if (!header) return refuse(why, "JPEG without a frame header");
    return header;
}

}  // namespace

std::optional<ImageHeader> checkImage(const std::uint8_t* data, std::size_t size,
                                      std::string& why) {
    if (!data || size == 0) return refuse(why, "empty file");
    if (size > kMaxImageFileBytes)
        return refuse(why, "file of " + std::to_string(size) + " bytes is above the " +
                               std::to_string(kMaxImageFileBytes / (1024 * 1024)) + " MiB limit");
    // The size is tested first, so the comparison cannot read past a short file.
    if (size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, 8) == 0)
        return checkPng(data, size, why);
    // The third byte already belongs to the first marker after SOI; checkJpeg starts its walk on
    // it.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return checkJpeg(data, size, why);
    return refuse(why, "not a PNG or JPEG file");
}

}  // namespace engine
