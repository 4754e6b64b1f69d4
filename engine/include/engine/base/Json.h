// Json: the one way the game reads JSON (data files, layouts). The parse is
// iterative, so no nesting can exhaust the stack; it refuses text nested deeper
// or longer than its limits, and allows // and /* */ comments. Any failure is one
// log line naming the source and why (line, column and byte, the depth or the
// size), and the document is left null.
//
//   rapidjson::Document doc;
//   if (!engine::json::readFile("manta.json", doc)) return;  // logged already
//
// The limits are listed in docs/platform.md ("Limits on files the game reads").
#pragma once

#include <engine/platform/FileUtils.h>

#include <rapidjson/fwd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::json {

// Shipped data files are below 20 KB and layouts below 4 KB: the size cap of every
// data file the game reads.
inline constexpr std::size_t kDefaultMaxBytes = FileUtils::kMaxDataFileBytes;
// Containers inside containers; the data files use 3 levels. The root object or
// array is level 1.
inline constexpr unsigned kDefaultMaxDepth = 64;

struct Limits {
    std::size_t maxBytes = kDefaultMaxBytes;
    unsigned maxDepth = kDefaultMaxDepth;
};

// Parses text into doc: iterative (no recursion), // and /* */ comments allowed. A
// failure logs one line naming sourceName and why (line, column and byte offset, depth
// or size exceeded) and returns false with doc left null.
bool parse(std::string_view text, rapidjson::Document& doc, const std::string& sourceName,
           const Limits& limits = {});

// Reads the file through FileUtils (search paths) and parses it; missing file, over-size
// file, parse failure: a log line, false. The size is checked before anything is read.
bool readFile(const std::string& fileName, rapidjson::Document& doc, const Limits& limits = {});

}  // namespace engine::json
