// ImageCheck: looks over a whole picture file in memory before any decoder sees it, so
// that no file can make the decoder loop, read past the end or ask for more memory than
// the limits below. Only PNG and JPEG are taken, told apart by their signatures, never
// by the file name.
//
// PNG: every chunk lies within the file with a correct CRC; IHDR comes first with a
// valid body; PLTE, tRNS, IDAT and IEND come in the order and numbers the PNG standard
// sets, with bodies that fit the colour type (tRNS after PLTE and before IDAT, no longer
// than the palette; IDAT chunks consecutive); IEND is last and nothing follows it.
// JPEG: the markers are walked, never past the end, to the frame header (SOFn), which
// comes before the first scan; the scans are counted up to kMaxJpegScans.
// Both: at most kMaxImageSide pixels each side, at most kMaxImageFileBytes in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The longest side a picture may have, in pixels (4096 x 4096 RGBA is 64 MiB).
constexpr int kMaxImageSide = 4096;
// The largest picture file read or checked, in bytes (the shipped ones are far below).
constexpr std::size_t kMaxImageFileBytes = 32u * 1024 * 1024;
// Scans a JPEG may have: a progressive file of many tiny scans costs the decoder a pass
// over the whole picture per scan. Encoders write about ten.
constexpr int kMaxJpegScans = 100;

struct ImageHeader {
    enum class Format { PNG, JPEG } format;
    int width = 0;
    int height = 0;
};

// Checks a whole picture file in memory before any decoder sees it. On refusal returns
// nullopt and sets why to a short human reason ("CRC mismatch in chunk tRNS", "20000x20000 is
// above the 4096x4096 limit", "not a PNG or JPEG file").
std::optional<ImageHeader> checkImage(const std::uint8_t* data, std::size_t size, std::string& why);

}  // namespace engine
