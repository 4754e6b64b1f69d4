/*
 * Reads, writes, records and plays back a run of the game as a line-based text file: a header with
 * the starting conditions, then input events, lifecycle signals and state hashes by frame. The
 * format functions and the parser mirror each other, so a change to one side's words or field
 * order needs the same change on the other. While recording, the router's observers feed
 * ReplayRecorder, which writes each event as it comes and a hash at regular frames. On playback,
 * parseRecording() checks the text and builds a Recording, and ReplayPlayer feeds its events back
 * to the router at the same frames and compares hashes. Both classes hang callbacks on an
 * InputRouter that capture the object itself, so they have to be detached before the object goes.
 */
#include "Replay.h"

#include "InputRouter.h"

#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/platform/Language.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

namespace desktop {

namespace {

using Entry = engine::UserDefault::Entry;

// The largest frame a file may name: as --frames allows.
constexpr std::uint64_t kMaxFrame = 1'000'000'000;

// ---- words ---------------------------------------------------------------------------

template <typename Enum>
struct Named {
    Enum value;
    const char* name;
};

// These words are the file format itself: formatEvent() writes them and readEvent() looks them up,
// so renaming one makes existing recordings unreadable. A new kind needs a row here and a case in
// both of those functions.
constexpr Named<InputKind> kKinds[] = {
    {InputKind::TouchBegan, "touch-began"},
    {InputKind::TouchMoved, "touch-moved"},
    {InputKind::TouchEnded, "touch-ended"},
    {InputKind::TouchCancelled, "touch-cancelled"},
    {InputKind::EngineKey, "key"},
    {InputKind::Text, "text"},
    {InputKind::DeleteBackward, "delete-backward"},
    {InputKind::Commit, "commit"},
    {InputKind::Command, "command"},
    {InputKind::Stick, "stick"},
    {InputKind::PointerMoved, "pointer-moved"},
    {InputKind::SourceGone, "source-gone"},
    {InputKind::CancelAll, "cancel-all"},
};

// The names stand in the file instead of the enum's numbers, so reordering KeyCode does not change
// what a recorded key means.
constexpr Named<engine::KeyCode> kKeys[] = {
    {engine::KeyCode::None, "None"},   {engine::KeyCode::Back, "Back"},
    {engine::KeyCode::Menu, "Menu"},   {engine::KeyCode::Enter, "Enter"},
    {engine::KeyCode::Space, "Space"}, {engine::KeyCode::Left, "Left"},
    {engine::KeyCode::Right, "Right"}, {engine::KeyCode::Up, "Up"},
    {engine::KeyCode::Down, "Down"},   {engine::KeyCode::Other, "Other"},
};

constexpr Named<Command> kCommands[] = {
    {Command::Up, "Up"},         {Command::Down, "Down"},
    {Command::Left, "Left"},     {Command::Right, "Right"},
    {Command::Next, "Next"},     {Command::Previous, "Previous"},
    {Command::Accept, "Accept"}, {Command::PauseOrAccept, "PauseOrAccept"},
    {Command::Pause, "Pause"},   {Command::Back, "Back"},
};
// Catches a command added to the enum but not to this table, which would otherwise be written as
// "?" and be refused when the file is read. The other tables have no such guard and must be kept
// complete by hand.
static_assert(std::size(kCommands) == kCommandCount, "a command without a name in the file");

// The type is stored beside each value because it decides how the value is read back and which
// setter restoreStore() calls.
constexpr Named<Entry::Type> kStoreTypes[] = {
    {Entry::Type::Bool, "bool"},     {Entry::Type::Int, "int"},   {Entry::Type::Float, "float"},
    {Entry::Type::Double, "double"}, {Entry::Type::Text, "text"},
};

template <typename Enum, std::size_t N>
const char* nameOf(const Named<Enum> (&table)[N], Enum value) {
    for (const auto& entry : table)
        if (entry.value == value) return entry.name;
    // No table holds "?", so a value written this way cannot be read back; it marks a table that
    // lacks a row.
    return "?";
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const Named<Enum> (&table)[N], std::string_view name) {
    for (const auto& entry : table)
        if (name == entry.name) return entry.value;
    // An unknown word is left to the caller, since Words::named() turns it into an error that
    // lists the accepted names.
    return std::nullopt;
}

// Joins a table's words for error messages, as in "press, release", with the comma put before
// every name but the first.
template <typename Enum, std::size_t N>
std::string namesOf(const Named<Enum> (&table)[N]) {
    std::string names;
    for (const auto& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// ---- numbers and text ------------------------------------------------------------------

// Hexadecimal floats ("0x1.8p+3") are exact and read back to the same bits,
// whatever the locale.
template <typename Float>
std::string formatReal(Float value) {
    // NaN and the infinities are written as words, because the "0x" prefix added below would make
    // them unreadable. parseReal() gets them back through std::from_chars, which knows "nan" and
    // "inf".
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char digits[64];
    // std::to_chars writes hexadecimal without a "0x", so the sign is taken off here and put back
    // in front of the prefix. For -12.0 the digits are "1.8p+3" and the result is "-0x1.8p+3".
    // Using signbit rather than a comparison with zero keeps the sign of -0.0.
    const auto result =
        std::to_chars(digits, digits + sizeof digits, std::abs(value), std::chars_format::hex);
    return (std::signbit(value) ? "-0x" : "0x") + std::string(digits, result.ptr);
}

// Hexadecimal as written, or decimal for a hand-edited file.
template <typename Float>
std::optional<Float> parseReal(std::string_view text) {
    bool negative = false;
    // The sign comes off first because the "0x" stands between it and the digits, and
    // std::from_chars accepts neither a leading plus nor the prefix.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::chars_format format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    // std::from_chars would take a minus itself, so without this check "--5" would read as 5 and
    // "0x-1" as -1.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    Float value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    // The whole word must be used up: "1.5x" stops at the x and is refused, as is a number out of
    // the type's range.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// Takes the whole word or nothing: an empty word, a leading plus, trailing characters and a value
// that does not fit Int all give nullopt. With an unsigned Int a minus is refused too, so "-1"
// never wraps to a large number. Base 16 expects bare digits without "0x".
template <typename Int>
std::optional<Int> parseInteger(std::string_view text, int base = 10) {
    Int value = 0;
    if (text.empty() || text[0] == '+') return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string hex64(std::uint64_t value) {
    // Sixteen digits and the closing zero byte. The leading zeros are kept, so every hash has the
    // same width.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// In double quotes; quotes, backslashes and control bytes escaped, UTF-8 kept as it is.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the test
        // for control bytes below. As unsigned values they are 0x80 and up and go through
        // unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // A backslash, an x, two digits and the closing zero byte: byte 0x01 becomes
                    // \x01. Escaping line breaks and control bytes keeps each text on one line,
                    // which a reader that works line by line depends on.
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    return out + '"';
}

// ---- lines -----------------------------------------------------------------------------

struct Token {
    // Holds the text with quotes removed and escapes resolved, so it can contain spaces or be
    // empty.
    std::string text;
    // Tells "none" in quotes from the bare word none. Words accepts a token only where its kind is
    // expected, so a quoted text can never pass for a keyword or a number.
    bool quoted = false;
};

// Splits a line into words and quoted texts; false with why.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] != '"') {
            // A quote also ends the search, so that ab"cd" is reported as an error instead of
            // being split silently into two tokens.
            const std::size_t end = line.find_first_of(" \t\"", i);
            token.text = line.substr(i, end == std::string_view::npos ? line.size() - i : end - i);
            i = end == std::string_view::npos ? line.size() : end;
            if (i < line.size() && line[i] == '"') {
                error = "a quote inside the word '" + token.text + "'";
                return false;
            }
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        bool closed = false;
        // Starts past the opening quote and leaves i just past the closing one. The ++i there is
        // needed because break skips the loop's own increment.
        for (++i; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                closed = true;
                ++i;
                break;
            }
            if (c != '\\') {
                token.text += c;
                continue;
            }
            // A backslash at the very end of the line has nothing to escape; leaving the loop with
            // closed still false reports the text as not closed.
            if (++i >= line.size()) break;
            switch (line[i]) {
                case '"':
                    token.text += '"';
                    break;
                case '\\':
                    token.text += '\\';
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'x': {
                    // i stands on the x here, so the digits are at i + 1 and i + 2 and both must
                    // lie inside the line. Moving i by 2 afterwards puts it on the last digit, and
                    // the loop's increment then steps past it.
                    const auto byte = i + 2 < line.size()
                                          ? parseInteger<unsigned>(line.substr(i + 1, 2), 16)
                                          : std::nullopt;
                    if (!byte) {
                        error = "'\\x' needs two hexadecimal digits";
                        return false;
                    }
                    token.text += static_cast<char>(*byte);
                    i += 2;
                    break;
                }
                default:
                    error = std::string("unknown escape '\\") + line[i] + "' in a quoted text";
                    return false;
            }
        }
        if (!closed) {
            error = "a quoted text is not closed";
            return false;
        }
        // Tokens need a blank between them: "a"b and "a""b" are both refused.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            error = "a quoted text runs into the next word";
            return false;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads the words of one line, each check naming what it wanted.
class Words {
public:
    // Keeps a reference and not a copy, so the token vector must outlive the reader and stay
    // unchanged while it is in use.
    explicit Words(const std::vector<Token>& tokens) : tokens_(tokens) {}

    bool done() const { return at_ >= tokens_.size(); }
    const std::string& error() const { return error_; }

    // The position moves only when a token is accepted. Reading past the end fails like a token of
    // the wrong kind, so callers need no length check of their own.
    bool word(std::string& out, const char* what) {
        if (done() || tokens_[at_].quoted) return fail(std::string("expected ") + what);
        out = tokens_[at_++].text;
        return true;
    }
    bool text(std::string& out, const char* what) {
        if (done() || !tokens_[at_].quoted)
            return fail(std::string("expected ") + what + " in quotes");
        out = tokens_[at_++].text;
        return true;
    }
    template <typename Int>
    bool integer(Int& out, const char* what) {
        std::string w;
        if (!word(w, what)) return false;
        const auto value = parseInteger<Int>(w);
        if (!value) return fail(std::string(what) + " must be a whole number, not '" + w + "'");
        out = *value;
        return true;
    }
    // Accepts 0, which a checkpoint may have for the state before the first frame. Input lines are
    // checked separately, as they start at frame 1.
    bool frame(std::uint64_t& out) {
        if (!integer(out, "a frame number")) return false;
        if (out > kMaxFrame)
            return fail("frame " + std::to_string(out) + " is past the last one a run can have");
        return true;
    }
    template <typename Float>
    bool real(Float& out, const char* what) {
        std::string w;
        if (!word(w, what)) return false;
        const auto value = parseReal<Float>(w);
        if (!value) return fail(std::string(what) + " must be a number, not '" + w + "'");
        out = *value;
        return true;
    }
    bool pressed(bool& out) {
        std::string w;
        if (!word(w, "press or release")) return false;
        if (w != "press" && w != "release")
            return fail("expected press or release, not '" + w + "'");
        out = w == "press";
        return true;
    }
    template <typename Enum, std::size_t N>
    bool named(const Named<Enum> (&table)[N], Enum& out, const char* what) {
        std::string w;
        if (!word(w, what)) return false;
        const auto value = valueOf(table, w);
        if (!value)
            return fail("unknown " + std::string(what) + " '" + w + "' (" + namesOf(table) + ")");
        out = *value;
        return true;
    }
    // The input map's source: "keyboard" or its number.
    bool mapSource(std::int64_t& out) {
        std::string w;
        if (!word(w, "a source")) return false;
        if (w == "keyboard") {
            out = kKeyboardSource;
            return true;
        }
        const auto value = parseInteger<InputSource>(w);
        if (!value) return fail("a source is 'keyboard' or a whole number, not '" + w + "'");
        out = *value;
        return true;
    }
    // Ends every successful line, so that surplus words are an error and a mistyped line is not
    // half accepted.
    bool end() {
        if (done()) return true;
        return fail("unexpected '" + tokens_[at_].text + "' at the end of the line");
    }
    // Only the first reason is kept, as later failures on the same line usually follow from it.
    // Returning false lets the checks be written as one chain of && or as a return statement.
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

private:
    const std::vector<Token>& tokens_;
    std::size_t at_ = 0;
    std::string error_;
};

std::string formatSource(std::int64_t source) {
    return source == kKeyboardSource ? "keyboard" : std::to_string(source);
}

// The && chains read the fields from left to right and stop at the first failure, so their order
// is the order in the file. It must match formatEvent(). Fields that a kind does not use keep
// their defaults and are not written either.
bool readEvent(Words& w, InputEvent& e) {
    if (!w.named(kKinds, e.kind, "input")) return false;
    switch (e.kind) {
        case InputKind::TouchBegan:
        case InputKind::TouchMoved:
        case InputKind::TouchEnded:
        case InputKind::TouchCancelled:
            return w.integer(e.source, "a touch source") && w.real(e.point.x, "x") &&
                   w.real(e.point.y, "y") && w.end();
        case InputKind::EngineKey:
            return w.named(kKeys, e.key, "key") && w.pressed(e.pressed) && w.end();
        case InputKind::Text:
            return w.text(e.text, "the text") && w.end();
        case InputKind::Command:
            return w.named(kCommands, e.command, "command") && w.mapSource(e.source) &&
                   w.pressed(e.pressed) && w.end();
        case InputKind::Stick:
            return w.mapSource(e.source) && w.real(e.point.x, "x") && w.real(e.point.y, "y") &&
                   w.end();
        case InputKind::SourceGone:
            return w.mapSource(e.source) && w.end();
        case InputKind::DeleteBackward:
        case InputKind::Commit:
        case InputKind::PointerMoved:
        case InputKind::CancelAll:
            return w.end();
    }
    return w.fail("unknown input");
}

std::string formatStoreValue(const Entry& e) {
    switch (e.type) {
        case Entry::Type::Bool:
            return e.integer ? "true" : "false";
        case Entry::Type::Int:
            return std::to_string(e.integer);
        case Entry::Type::Float:
            // The entry holds a float widened to double. Narrowing it again gives the original
            // float, so the file shows the float's own digits and readStoreEntry() gets the same
            // bits back.
            return formatReal(static_cast<float>(e.real));
        case Entry::Type::Double:
            return formatReal(e.real);
        case Entry::Type::Text:
            return quote(e.text);
    }
    return "?";
}

// Reads the key, the type and then a value in the form that type calls for, the reverse of what
// formatHeader() and formatStoreValue() write. A bool and an int both land in e.integer, a float
// and a double both in e.real.
bool readStoreEntry(Words& w, Entry& e) {
    if (!w.text(e.key, "the key") || !w.named(kStoreTypes, e.type, "store type")) return false;
    switch (e.type) {
        case Entry::Type::Bool: {
            std::string value;
            if (!w.word(value, "true or false")) return false;
            if (value != "true" && value != "false")
                return w.fail("a bool is true or false, not '" + value + "'");
            e.integer = value == "true";
            break;
        }
        case Entry::Type::Int: {
            // Read as an int, although the entry's field is wider, so that a value the store's
            // integer setter could not hold is refused here with a line number.
            int value = 0;
            if (!w.integer(value, "an int")) return false;
            e.integer = value;
            break;
        }
        case Entry::Type::Float: {
            float value = 0;
            if (!w.real(value, "a float")) return false;
            e.real = value;
            break;
        }
        case Entry::Type::Double:
            if (!w.real(e.real, "a double")) return false;
            break;
        case Entry::Type::Text:
            if (!w.text(e.text, "the text")) return false;
            break;
    }
    return w.end();
}

bool readHash(Words& w, std::uint64_t& out) {
    std::string text;
    if (!w.word(text, "a hash")) return false;
    // The length is checked before parsing, so seventeen digits are refused even when the first is
    // a zero. Fewer than sixteen are accepted, without the leading zeros hex64() writes.
    const auto value = text.size() <= 16 ? parseInteger<std::uint64_t>(text, 16) : std::nullopt;
    if (!value) return w.fail("a hash is up to 16 hexadecimal digits, not '" + text + "'");
    out = *value;
    return true;
}

// Builds a result that carries an error and no recording. The flag separates a file of another
// format or program version from one that is damaged or not a replay at all.
ReplayLoad failed(std::string error, bool otherVersion = false) {
    ReplayLoad load;
    load.error = std::move(error);
    load.otherVersion = otherVersion;
    return load;
}

std::string lineError(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

// ---- the file ------------------------------------------------------------------------

std::uint64_t Recording::frames() const {
    if (end) return end->frame;
    std::uint64_t last = checkpoints.empty() ? 0 : checkpoints.back().frame;
    for (const ReplayItem& item : items) last = std::max(last, item.frame);
    return last;
}

// Gives the words that readEvent() takes apart, without the frame number. A key press comes out as
// "key Enter press", for example, and kinds without data are their name alone.
std::string formatEvent(const InputEvent& e) {
    std::string out = nameOf(kKinds, e.kind);
    auto add = [&out](const std::string& word) { out += ' ' + word; };
    const char* press = e.pressed ? "press" : "release";
    switch (e.kind) {
        case InputKind::TouchBegan:
        case InputKind::TouchMoved:
        case InputKind::TouchEnded:
        case InputKind::TouchCancelled:
            add(std::to_string(e.source));
            add(formatReal(e.point.x));
            add(formatReal(e.point.y));
            break;
        case InputKind::EngineKey:
            add(nameOf(kKeys, e.key));
            add(press);
            break;
        case InputKind::Text:
            add(quote(e.text));
            break;
        case InputKind::Command:
            add(nameOf(kCommands, e.command));
            add(formatSource(e.source));
            add(press);
            break;
        case InputKind::Stick:
            add(formatSource(e.source));
            add(formatReal(e.point.x));
            add(formatReal(e.point.y));
            break;
        case InputKind::SourceGone:
            add(formatSource(e.source));
            break;
        case InputKind::DeleteBackward:
        case InputKind::Commit:
        case InputKind::PointerMoved:
        case InputKind::CancelAll:
            break;
    }
    return out;
}

// Puts the frame in front, with "between" for what arrived after the previous frame's input was
// done: "12 key Back press" or "12 between background". The player also uses it to name the last
// input in a divergence message.
std::string formatItem(const ReplayItem& item) {
    std::string out = std::to_string(item.frame) + (item.between ? " between " : " ");
    switch (item.kind) {
        case ReplayItemKind::Input:
            return out + formatEvent(item.event);
        case ReplayItemKind::Background:
            return out + "background";
        case ReplayItemKind::Foreground:
            return out + "foreground";
    }
    return out;
}

// Leaves out the closing "begin" line, which ReplayRecorder::open() adds. The version and the
// language go out unquoted, so each must be a single word; the other texts are quoted and may hold
// anything.
std::string formatHeader(const ReplayHeader& h) {
    std::string out = std::string(kReplayMagic) + ' ' + std::to_string(kReplayFormat) + '\n';
    out += "version " + h.version + '\n';
    out += "seed " + (h.seed ? std::to_string(*h.seed) : std::string("none")) + '\n';
    out += "clock " + std::to_string(h.clock) + '\n';
    out += "lang " + h.language + '\n';
    out += "scene " + quote(h.scene) + '\n';
    out += "manta " + quote(h.manta) + '\n';
    out += "control ";
    // An unset control type is written as "default", so that playback leaves it unset too. Any set
    // value other than the slider is written as "buttons".
    out += !h.controlType ? "default" : *h.controlType == kControlSlider ? "slider" : "buttons";
    out += '\n';
    for (const Entry& e : h.store) {
        out += "store " + quote(e.key) + ' ' + nameOf(kStoreTypes, e.type) + ' ' +
               formatStoreValue(e) + '\n';
    }
    return out;
}

// Goes through the parts strictly in order: format line, version line, header fields in any order
// up to "begin", body, end line. The first problem ends the reading with its line number, and no
// partly read recording is returned. The version is checked before the header, so a file of
// another version is reported as that and not as a list of strange fields.
ReplayLoad parseRecording(std::istream& in, const std::string& expectedVersion) {
    Recording rec;
    enum class Part { Magic, Version, Header, Body, Done } part = Part::Magic;
    // Every field here must appear exactly once before "begin". Store lines are left out because
    // there can be none or many.
    std::map<std::string, bool> given = {{"seed", false},  {"clock", false}, {"lang", false},
                                         {"scene", false}, {"manta", false}, {"control", false}};
    std::string line;
    std::vector<Token> tokens;
    std::string error;
    std::size_t number = 0;
    std::uint64_t lastItemFrame = 0;

    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // edited on another system
        if (part == Part::Magic) {
            // The first line is handled before blank lines and comments are skipped, so nothing
            // may stand above it but the byte order mark.
            std::string_view magic(line);
            if (magic.rfind("\xEF\xBB\xBF", 0) == 0)
                magic.remove_prefix(3);  // a BOM some editors add
            if (!tokenize(magic, tokens, error) || tokens.size() != 2 ||
                tokens[0].text != kReplayMagic) {
                return failed("not a Bellory replay (its first line should be '" +
                              std::string(kReplayMagic) + " " + std::to_string(kReplayFormat) +
                              "')");
            }
            const auto format = parseInteger<int>(tokens[1].text);
            if (!format) return failed(lineError(number, "the format must be a whole number"));
            if (*format != kReplayFormat) {
                return failed("a replay of format " + tokens[1].text +
                                  "; this build reads format " + std::to_string(kReplayFormat),
                              true);
            }
            part = Part::Version;
            continue;
        }

        // A # opens a comment only as the first character that is not a blank; later in a line it
        // belongs to its word. Skipped lines are still counted, so error messages match what an
        // editor shows.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!tokenize(line, tokens, error)) return failed(lineError(number, error));
        Words w(tokens);
        std::string field;
        // The result may be ignored: a quoted first token leaves field empty, which matches no
        // field name and no number, so each part below refuses the line.
        w.word(field, "a field");

        // Comments and blank lines were skipped above and may follow the end line; anything else
        // is an error.
        if (part == Part::Done) {
            return failed(lineError(number, "'" + field + "' after the end line"));
        }
        if (part == Part::Version) {
            if (field != "version") {
                return failed(lineError(number, "expected 'version' after the format line"));
            }
            if (!w.word(rec.header.version, "the version") || !w.end())
                return failed(lineError(number, w.error()));
            if (rec.header.version != expectedVersion) {
                return failed("recorded by Bellory " + rec.header.version + "; this is " +
                                  expectedVersion +
                                  ", and a replay plays back only on the version that recorded it",
                              true);
            }
            part = Part::Header;
            continue;
        }

        if (part == Part::Header) {
            ReplayHeader& h = rec.header;
            bool ok = true;
            if (field == "begin") {
                // The map is walked in alphabetical order, so with several fields missing the
                // message names the first by name: without "seed" and "clock" it is "clock".
                for (const auto& [name, seen] : given) {
                    if (!seen) return failed(lineError(number, "the header has no '" + name + "'"));
                }
                ok = w.end();
                part = Part::Body;
            } else if (field == "store") {
                Entry e;
                ok = readStoreEntry(w, e);
                h.store.push_back(std::move(e));
            } else if (given.count(field)) {
                if (given[field]) return failed(lineError(number, "a second '" + field + "'"));
                given[field] = true;
                if (field == "seed") {
                    std::string value;
                    ok = w.word(value, "a seed or none");
                    // For "none" the header's seed stays unset, which differs from a seed of 0.
                    if (ok && value != "none") {
                        const auto seed = parseInteger<std::uint32_t>(value);
                        ok = seed
                                 ? true
                                 : w.fail("the seed is none or 0..4294967295, not '" + value + "'");
                        if (seed) h.seed = *seed;
                    }
                } else if (field == "clock") {
                    ok = w.integer(h.clock, "the clock");
                } else if (field == "lang") {
                    ok = w.word(h.language, "a language code");
                } else if (field == "scene") {
                    ok = w.text(h.scene, "the screen");
                } else if (field == "manta") {
                    ok = w.text(h.manta, "the manta");
                } else {
                    // The last name left in the map is "control". A field newly added to the map
                    // needs its own branch, or it would be read as this one. "default" leaves the
                    // type unset.
                    std::string value;
                    ok = w.word(value, "buttons, slider or default");
                    if (ok && value == "buttons") {
                        h.controlType = kControlButtons;
                    } else if (ok && value == "slider") {
                        h.controlType = kControlSlider;
                    } else if (ok && value != "default") {
                        ok = w.fail("the control is buttons, slider or default, not '" + value +
                                    "'");
                    }
                }
                ok = ok && w.end();
            } else {
                ok = w.fail("unknown header field '" + field + "'");
            }
            if (!ok) return failed(lineError(number, w.error()));
            continue;
        }

        // The body.
        if (field == "check" || field == "end") {
            ReplayCheckpoint c;
            if (!w.frame(c.frame) || !readHash(w, c.hash) || !w.end())
                return failed(lineError(number, w.error()));
            if (!rec.checkpoints.empty() && c.frame <= rec.checkpoints.back().frame) {
                return failed(lineError(number, "checkpoint " + std::to_string(c.frame) +
                                                    " is not after checkpoint " +
                                                    std::to_string(rec.checkpoints.back().frame)));
            }
            if (field == "check") {
                rec.checkpoints.push_back(c);
                continue;
            }
            // An event between frames carries the number of the frame after it, so one more is
            // allowed for it. With the end at frame 100, "101 between key Back press" is accepted,
            // while "101 key Back press" is refused because frame 101 never ran.
            for (const ReplayItem& item : rec.items) {
                if (item.frame > c.frame + (item.between ? 1 : 0)) {
                    return failed(lineError(number, "the end at frame " + std::to_string(c.frame) +
                                                        " comes before input at frame " +
                                                        std::to_string(item.frame)));
                }
            }
            rec.end = c;
            part = Part::Done;
            continue;
        }

        ReplayItem item;
        const auto frame = parseInteger<std::uint64_t>(field);
        if (!frame) {
            return failed(lineError(
                number, "expected a frame number, 'check' or 'end', not '" + field + "'"));
        }
        item.frame = *frame;
        if (item.frame < 1 || item.frame > kMaxFrame) {
            return failed(lineError(number, "input at frame " + field +
                                                ": frames count from 1 to " +
                                                std::to_string(kMaxFrame)));
        }
        // Equal frames are fine, as one frame can have several inputs and they keep their order in
        // the file. The player walks the list forward only, so an earlier frame after a later one
        // would be passed over.
        if (item.frame < lastItemFrame) {
            return failed(lineError(number, "frame " + field + " comes after frame " +
                                                std::to_string(lastItemFrame) +
                                                ": lines go in frame order"));
        }
        lastItemFrame = item.frame;
        std::string word;
        // A copy without the frame number, so that after "between" is removed the reader starts at
        // the kind of the event, whichever form the line has.
        std::vector<Token> rest(tokens.begin() + 1, tokens.end());
        if (!rest.empty() && !rest[0].quoted && rest[0].text == "between") {
            item.between = true;
            rest.erase(rest.begin());
        }
        Words r(rest);
        // The lifecycle words count only after "between". Without it they go to readEvent(), which
        // refuses them as an unknown input.
        if (item.between && !rest.empty() && !rest[0].quoted &&
            (rest[0].text == "background" || rest[0].text == "foreground")) {
            item.kind = rest[0].text == "background" ? ReplayItemKind::Background
                                                     : ReplayItemKind::Foreground;
            r.word(word, "");
            if (!r.end()) return failed(lineError(number, r.error()));
        } else if (!readEvent(r, item.event)) {
            return failed(lineError(number, r.error()));
        }
        rec.items.push_back(std::move(item));
    }

    // Tells a read error from the normal end of the file, as both end the getline loop. A body
    // without an end line is accepted, and frames() then works out the length.
    if (in.bad()) return failed("reading stopped: " + std::string(std::strerror(errno)));
    if (part == Part::Magic) return failed("empty, not a Bellory replay");
    if (part == Part::Version || part == Part::Header)
        return failed(lineError(number, "the file ends before its 'begin' line"));
    ReplayLoad load;
    load.recording = std::move(rec);
    return load;
}

ReplayLoad loadRecording(const std::string& path, const std::string& expectedVersion) {
    // Opened in binary so the bytes arrive the same on every system; the parser removes carriage
    // returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("cannot read it: " + std::string(std::strerror(errno)));
    return parseRecording(in, expectedVersion);
}

// Takes the store and the language as they are at the call, so it must run before the game changes
// them; otherwise playback would start from a later state than the recording did.
ReplayHeader makeReplayHeader(const DesktopOptions& options, const std::string& version,
                              std::int64_t clock) {
    ReplayHeader h;
    h.version = version;
    h.seed = options.seed;
    h.clock = clock;
    h.language = engine::languageCode(engine::Application::getCurrentLanguage());
    h.scene = options.scene;
    h.manta = options.manta;
    h.controlType = options.controlType;
    h.store = engine::UserDefault::getInstance().entries();
    return h;
}

// Overwrites the options a run depends on with the recorded ones, including unset values, so an
// own seed or control type does not survive. The stored values and the clock are not handled here:
// they need restoreStore() and replayClock().
void applyReplayOptions(const Recording& recording, DesktopOptions& options) {
    const ReplayHeader& h = recording.header;
    options.seed = h.seed;
    options.language = engine::languageFromCode(h.language);
    options.scene = h.scene;
    options.manta = h.manta;
    options.controlType = h.controlType;
    // Frame numbers from a parsed file stay within a billion and fit an int; the limit covers a
    // Recording built in code.
    options.frames = static_cast<int>(std::min<std::uint64_t>(recording.frames(), INT_MAX));
}

// Sets the recorded keys and removes nothing, so keys the store already has and the recording
// lacks stay there. For the same start as the recorded run the store should be empty before.
void restoreStore(engine::UserDefault& store, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        switch (e.type) {
            case Entry::Type::Bool:
                store.setBoolForKey(e.key, e.integer != 0);
                break;
            case Entry::Type::Int:
                store.setIntegerForKey(
                    e.key, static_cast<int>(std::clamp<long long>(e.integer, INT_MIN, INT_MAX)));
                break;
            case Entry::Type::Float:
                store.setFloatForKey(e.key, static_cast<float>(e.real));
                break;
            case Entry::Type::Double:
                store.setDoubleForKey(e.key, e.real);
                break;
            case Entry::Type::Text:
                store.setStringForKey(e.key, e.text);
                break;
        }
    }
}

// The clock follows the frames run and not real time, so playback at any speed sees the same
// seconds. The division drops the fraction: the time stays at startSec until kFramesPerSecond
// frames have run and then moves on by one.
std::int64_t replayClock(std::int64_t startSec, std::uint64_t framesRun) {
    return startSec + static_cast<std::int64_t>(framesRun / kFramesPerSecond);
}

// ---- recording ------------------------------------------------------------------------

ReplayRecorder::~ReplayRecorder() {
    // The router's callbacks hold this object's address, so they go first. A recorder destroyed
    // without finish() leaves a file with no end line.
    detach();
    if (file_) std::fclose(file_);
}

// Can be called repeatedly: once router_ is null it does nothing, so finish(), discard() and the
// destructor do not clear observers that someone else set in the meantime.
void ReplayRecorder::detach() {
    if (!router_) return;
    router_->setObserver(nullptr);
    router_->setFrameObserver(nullptr);
    router_ = nullptr;
}

void ReplayRecorder::discard() {
    detach();
    // After finish(), or after a failed write, there is no open file and the one on disk stays.
    // Otherwise it is closed before it is removed, since some systems refuse to delete an open
    // file.
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
}

bool ReplayRecorder::open(const std::string& path, const ReplayHeader& header, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the recording '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The header text already ends in a line break, so "begin" gets a line of its own. The flush
    // makes an unwritable disk show up now and not in the middle of a run; writeLine() and fail()
    // null file_ on an error, hence the checks after each step.
    writeLine(formatHeader(header) + "begin");
    if (file_ && std::fflush(file_) != 0) fail("writing");
    if (!file_) {
        error = "cannot write the recording '" + path + "'";
        return false;
    }
    return true;
}

// The router must stay alive until detach() has run, as that call goes through the pointer kept
// here. The hash function is kept after detaching, because finish() still needs it for the end
// line.
void ReplayRecorder::attach(InputRouter& router, std::function<std::uint64_t()> stateHash) {
    router_ = &router;
    stateHash_ = std::move(stateHash);
    router.setObserver([this](std::uint64_t frame, const InputEvent& e) { observe(frame, e); });
    router.setFrameObserver([this](std::uint64_t frame) { frameStarted(frame); });
}

// Call it once a frame's own input has been handled. Whatever is observed from then until the next
// frameStarted() is marked as coming between frames.
void ReplayRecorder::inputDone() { between_ = true; }

// With the router at frame 41, an event before inputDone() is written as "41 ..." and one after it
// as "42 between ...". The player depends on this mark to apply the second before the checkpoint
// of frame 41 and the first after that of frame 40.
void ReplayRecorder::observe(std::uint64_t routerFrame, const InputEvent& event) {
    ReplayItem item;
    // Between frames, the event belongs to the start of the next one.
    item.frame = between_ ? routerFrame + 1 : routerFrame;
    item.between = between_;
    item.event = event;
    writeLine(formatItem(item));
}

void ReplayRecorder::lifecycle(LifecycleSignal signal) {
    // Without a router there is no frame number to write, so signals before attach() or after
    // detaching are dropped.
    if (signal == LifecycleSignal::None || !router_) return;
    ReplayItem item;
    // Lifecycle signals are written as coming between frames whatever between_ says, because the
    // parser accepts them in no other form.
    item.frame = router_->frame() + 1;
    item.between = true;
    item.kind = signal == LifecycleSignal::Background ? ReplayItemKind::Background
                                                      : ReplayItemKind::Foreground;
    writeLine(formatItem(item));
    // The game may stop drawing; what led here should be on disk.
    if (file_ && std::fflush(file_) != 0) fail("writing");
}

// Runs before the frame's own input, so the hash covers the finished frames and what came between.
// The player compares at the same point, and moving either side would make matching runs differ.
// Frames count from 1, so frame - 1 cannot wrap, and the first frame writes a checkpoint for frame
// 0, the starting state.
void ReplayRecorder::frameStarted(std::uint64_t frame) {
    between_ = false;
    const std::uint64_t done = frame - 1;
    if (done % kCheckpointFrames != 0 || !stateHash_) return;
    writeLine("check " + std::to_string(done) + ' ' + hex64(stateHash_()));
    // A crash loses at most the last second.
    if (file_ && std::fflush(file_) != 0) fail("writing");
}

void ReplayRecorder::finish(std::uint64_t framesRun) {
    // Detaching first keeps later input from being written after the end line, which the parser
    // would refuse.
    detach();
    if (!file_) return;
    writeLine("end " + std::to_string(framesRun) + ' ' + hex64(stateHash_ ? stateHash_() : 0));
    // Writing the end line can fail, and fail() then has already closed the file; closing it again
    // would be an error.
    if (!file_) return;
    // Buffered text may reach the disk only here, so a full disk can show up as a failed close.
    // The stream is gone in either case, which is why file_ is nulled on both paths.
    if (std::fclose(file_) != 0) {
        file_ = nullptr;
        engine::log("replay: closing the recording '%s' failed: %s", path_.c_str(),
                    std::strerror(errno));
        return;
    }
    file_ = nullptr;
    engine::log("replay: recorded %llu frames to %s", static_cast<unsigned long long>(framesRun),
                path_.c_str());
}

// Does nothing once the file is closed, so a failed write ends the recording but not the game, and
// the observers need no check of their own.
void ReplayRecorder::writeLine(const std::string& line) {
    if (!file_) return;
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) fail("writing");
}

// Needs an open file, which its callers check first. The message is logged before fclose(), as
// that call may change errno. What was written so far stays on disk.
void ReplayRecorder::fail(const char* what) {
    engine::log("replay: %s the recording '%s' failed (%s); it stops here", what, path_.c_str(),
                std::strerror(errno));
    std::fclose(file_);
    file_ = nullptr;
}

// ---- playing back ---------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(Recording recording, std::function<std::uint64_t()> stateHash)
    : recording_(std::move(recording)), stateHash_(std::move(stateHash)) {}

// The router's callback captures this object, so it must not outlive it. After finish() the
// pointer is null and nothing is left to clear.
ReplayPlayer::~ReplayPlayer() {
    if (router_) router_->setFrameObserver(nullptr);
}

// Only the frame observer is set: events are sent into the router here and not listened to. The
// router must outlive the player or finish() must be called first.
void ReplayPlayer::attach(InputRouter& router, Hooks hooks) {
    router_ = &router;
    hooks_ = std::move(hooks);
    router.setFrameObserver([this](std::uint64_t frame) { frameStarted(frame); });
}

// Replays one frame's start in the order it was recorded. At frame 61 the "61 between" items go
// first, then the checkpoint for frame 60 is compared, then the plain items of frame 61 are
// applied. Items of earlier frames are passed over without being applied.
void ReplayPlayer::frameStarted(std::uint64_t frame) {
    framesRun_ = frame - 1;
    if (diverged()) return;
    const std::vector<ReplayItem>& items = recording_.items;
    while (nextItem_ < items.size() && items[nextItem_].frame < frame) ++nextItem_;
    std::size_t last = nextItem_;
    while (last < items.size() && items[last].frame == frame) ++last;

    // As recorded: what came between the frames, the checkpoint, the frame's own input.
    for (std::size_t i = nextItem_; i < last; ++i)
        if (items[i].between) apply(items[i]);
    const std::vector<ReplayCheckpoint>& checks = recording_.checkpoints;
    // Checkpoints for frames already gone by are skipped uncompared, as the state they describe no
    // longer exists.
    while (nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame < framesRun_)
        ++nextCheckpoint_;
    if (nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame == framesRun_) {
        // On a mismatch the frame's own input is not applied, so the last input named in the
        // message is one that came before the difference was found.
        if (!check(framesRun_, checks[nextCheckpoint_++].hash)) return;
    }
    for (std::size_t i = nextItem_; i < last; ++i)
        if (!items[i].between) apply(items[i]);
    nextItem_ = last;
}

void ReplayPlayer::apply(const ReplayItem& item) {
    // Points into recording_.items, so that list must not change while the player is in use. It is
    // kept only for the divergence message.
    lastApplied_ = &item;
    switch (item.kind) {
        case ReplayItemKind::Input:
            if (router_) router_->apply(item.event);
            break;
        case ReplayItemKind::Background:
            if (hooks_.lifecycle) hooks_.lifecycle(LifecycleSignal::Background);
            break;
        case ReplayItemKind::Foreground:
            if (hooks_.lifecycle) hooks_.lifecycle(LifecycleSignal::Foreground);
            break;
    }
}

// Compares the current state with a recorded hash. The first mismatch writes the message that
// report() returns and asks the host to stop through the hook; after it, frameStarted() and
// finish() compare nothing more, so the message stays that of the first difference.
bool ReplayPlayer::check(std::uint64_t frame, std::uint64_t recorded) {
    lastHash_ = stateHash_ ? stateHash_() : 0;
    if (lastHash_ == recorded) {
        ++checked_;
        return true;
    }
    divergence_ = "replay: diverged at frame " + std::to_string(frame) + ": state " +
                  hex64(lastHash_) + " but the recording has " + hex64(recorded) + " (";
    divergence_ += lastApplied_ ? "last input: frame " + formatItem(*lastApplied_)
                                : std::string("no input before it");
    divergence_ += ")";
    if (hooks_.stop) hooks_.stop();
    return false;
}

// Ends playback and returns whether every comparison made matched. A true result does not mean
// that all frames ran: a run stopped early can return true as well, and report() tells the two
// apart.
bool ReplayPlayer::finish(std::uint64_t framesRun) {
    if (router_) router_->setFrameObserver(nullptr);
    router_ = nullptr;
    if (diverged()) return false;
    framesRun_ = framesRun;
    const std::vector<ReplayCheckpoint>& checks = recording_.checkpoints;
    // A checkpoint is normally compared when the next frame starts. One for the very last frame
    // run has no next frame, so it is compared here.
    while (nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame < framesRun)
        ++nextCheckpoint_;
    if (nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame == framesRun &&
        !check(framesRun, checks[nextCheckpoint_++].hash)) {
        return false;
    }
    // The end hash counts only when the run stopped exactly at the recorded end; after an earlier
    // stop it describes a state that was not reached.
    if (recording_.end && recording_.end->frame == framesRun) {
        return check(framesRun, recording_.end->hash);
    }
    // With no end line to compare, the hash is still taken so that report() shows the final state.
    lastHash_ = stateHash_ ? stateHash_() : 0;
    return true;
}

// Gives one line for one of three outcomes, with a divergence before an early stop and that before
// success. The count of checkpoints includes the end line when it was compared, so two checkpoints
// and a matching end give checkpoints=3.
std::string ReplayPlayer::report() const {
    if (diverged()) return divergence_;
    if (framesRun_ < frames()) {
        return "replay: stopped at frame " + std::to_string(framesRun_) + " of " +
               std::to_string(frames()) + "; the " + std::to_string(checked_) +
               " checkpoints up to it matched";
    }
    return "replay: ok frames=" + std::to_string(framesRun_) +
           " checkpoints=" + std::to_string(checked_) + " hash=" + hex64(lastHash_);
}

}  // namespace desktop
