/*
 * Parses JSON text into a rapidjson Document under limits on size and nesting, logging why a text
 * was refused. readFile loads the text and passes it to parse, which checks the size and has the
 * document pull its content from a Generator. The Generator runs the reader through a
 * DepthLimiter, so events reach the document one by one until the end, an error or too deep a
 * container. After a failure the document is null.
 */
#include <engine/base/Json.h>
#include <engine/base/Log.h>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine::json {

namespace {

// Iterative parsing keeps nesting off the call stack; the second flag accepts comments in the
// text.
constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag;

// Forwards the reader's events to the document and stops the parse when a container
// opens past the depth limit (the reader then reports kParseErrorTermination).
class DepthLimiter {
public:
    DepthLimiter(rapidjson::Document& doc, unsigned maxDepth) : doc_(doc), maxDepth_(maxDepth) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(std::int64_t i) { return doc_.Int64(i); }
    bool Uint64(std::uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
        return doc_.RawNumber(s, n, copy);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return open() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return doc_.EndObject(members);
    }
    bool StartArray() { return open() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        return doc_.EndArray(elements);
    }

    bool tooDeep() const { return tooDeep_; }

private:
    // Checks before counting, so maxDepth containers may be open at once: with a limit of 2, two
    // opening brackets bring depth_ to 2 and a third is refused.
    bool open() {
        if (depth_ >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    rapidjson::Document& doc_;
    unsigned maxDepth_;
    unsigned depth_ = 0;
    bool tooDeep_ = false;
};

// Runs the reader with the limiter; Document::Populate takes the events and, on
// success only, moves the finished value into the document.
struct Generator {
    std::string_view text;
    unsigned maxDepth;
    rapidjson::ParseResult result;
    bool tooDeep = false;

    bool operator()(rapidjson::Document& doc) {
        // The stream is bounded by the size, so the view needs no terminating zero; the encoded
        // stream around it skips a UTF-8 byte order mark.
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
        DepthLimiter limiter(doc, maxDepth);
        rapidjson::Reader reader;
        result = reader.Parse<kFlags>(in, limiter);
        // A depth stop comes back as a plain termination error, so the flag is copied out before
        // the limiter goes.
        tooDeep = limiter.tooDeep();
        return !result.IsError();
    }
};

struct Place {
    long line = 1;
    std::size_t column = 1;
};

Place placeOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    Place place;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] != '\n') continue;
        ++place.line;
        lineStart = i + 1;
    }
    place.column = offset - lineStart + 1;
    return place;
}

}  // namespace

// The reader has strings copied into the document, so text may be freed once this returns.
bool parse(std::string_view text, rapidjson::Document& doc, const std::string& sourceName,
           const Limits& limits) {
    doc.SetNull();
    if (text.size() > limits.maxBytes) {
        log("json: %s: not read: %zu bytes, more than the %zu allowed", sourceName.c_str(),
            text.size(), limits.maxBytes);
        return false;
    }
    Generator generator{text, limits.maxDepth, {}};
    doc.Populate(generator);
    if (!generator.result.IsError()) return true;

    doc.SetNull();
    const std::size_t offset = generator.result.Offset();
    const Place at = placeOf(text, offset);
    if (generator.tooDeep) {
        log("json: %s: not read: nested deeper than %u levels at line %ld, column %zu (byte %zu)",
            sourceName.c_str(), limits.maxDepth, at.line, at.column, offset);
    } else {
        log("json: %s: not read: malformed JSON at line %ld, column %zu (byte %zu): %s",
            sourceName.c_str(), at.line, at.column, offset,
            rapidjson::GetParseError_En(generator.result.Code()));
    }
    return false;
}

bool readFile(const std::string& fileName, rapidjson::Document& doc, const Limits& limits) {
    doc.SetNull();
    std::string text;
    // FileUtils logs a file that is missing, unreadable or over the size.
    if (!FileUtils::getInstance().readString(fileName, text, limits.maxBytes)) return false;
    return parse(text, doc, fileName, limits);
}

}  // namespace engine::json
