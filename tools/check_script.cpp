// check_script — checks stage narration scripts ("narration.json", "narration_x.json").
//
//   check_script FILE...
//
// A narration script is a JSON object whose "narrationList" array holds the stage's lines in
// play order; each line is an object with the strings "imgId", "bgm", "textJp", "textEg",
// "eventId" and the number "time" (seconds). The stage plays the lines one after another and
// trusts the script completely, so this tool finds, before the game ever runs it:
//
//   - an entry that lacks one of the six keys or holds a value of the wrong JSON type,
//     or a negative time;
//   - an event id the stage does not know (ids are case-sensitive);
//   - an event that commands an object (the fighter pilot's plane, the fighter, the boss Max,
//     Max's mothership, the robot, the salmon) before the event that creates it;
//   - conversation switches out of step: an "on" while a conversation is already open, or an
//     "off"/"off_noattack" with none open (each of them moves the status panel by 150 units,
//     so an unpaired one leaves the panel off the screen);
//   - a script whose last line is not "ending" (the stage would run past its last line), and an
//     "ending" before the last line (the lines after it never play).
//
// Each finding names the file, the text line of the entry in the file and the entry's number
// in the list (1-based). Exit status: 0 every file is clean, 1 findings, 2 a file could not be
// read or is not a narration script at all (malformed JSON, no "narrationList" array).
// Plain C++20 and RapidJSON; it shares no code with the game.

#include "check_script.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The stage's events and the order they must come in
// ---------------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 23> kKnownEvents = {
    // conversation and stage events
    "on", "off", "off_noattack", "EddieAppear", "EddieSurprised", "EddieBellory", "ending",
    // enemy events
    "AttackStart", "AttackStart2", "MaxAppear", "AttackLaser", "AttackLaser2", "AttackMax",
    "MaxDisappear", "AttackShip", "EddieRobot", "AttackRobot", "MaxRobot", "AttackRobot2",
    "ShakeRobot", "SalmonAppear", "AttackSalmon", "AttackSatellite"};

// An event that creates an object, and the events that use the object and so must come after it.
struct OrderRule {
    std::string_view creator;
    std::string_view object;
    std::vector<std::string_view> users;
};

const std::vector<OrderRule>& orderRules() {
    static const std::vector<OrderRule> rules = {
        {"EddieAppear",
         "the pilot's plane",
         {"EddieSurprised", "AttackStart", "EddieRobot", "AttackRobot"}},
        {"AttackStart",
         "the fighter",
         {"AttackStart2", "AttackLaser", "MaxDisappear", "AttackShip", "EddieRobot"}},
        {"AttackMax", "the boss Max", {"MaxDisappear"}},
        {"MaxRobot", "Max's mothership", {"AttackRobot2"}},
        {"AttackRobot", "the robot", {"AttackRobot2", "ShakeRobot", "SalmonAppear"}},
        {"SalmonAppear", "the salmon", {"AttackSalmon", "AttackSatellite"}},
    };
    return rules;
}

bool isKnownEvent(std::string_view id) {
    return std::find(kKnownEvents.begin(), kKnownEvents.end(), id) != kKnownEvents.end();
}

// The known id that equals `id` but for letter case, or "" — for a "did you mean" hint.
std::string_view caseInsensitiveMatch(std::string_view id) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = lower(id);
    for (std::string_view known : kKnownEvents) {
        if (lower(known) == wanted) return known;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Text line numbers of the entries
// ---------------------------------------------------------------------------------------------

// An input stream over the text that counts the lines it has consumed.
class LineCountingStream {
public:
    using Ch = char;
    explicit LineCountingStream(const std::string& text) : text_(text) {}

    Ch Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    Ch Take() {
        if (pos_ >= text_.size()) return '\0';
        const Ch c = text_[pos_++];
        if (c == '\n') ++line_;
        return c;
    }
    size_t Tell() const { return pos_; }
    int line() const { return line_; }

    // Read-only stream: the in-situ parsing functions are never used.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Reading handler that notes the line on which each element of the root's first
// "narrationList" array starts (objects start at their '{').
class EntryLineHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EntryLineHandler> {
public:
    explicit EntryLineHandler(const LineCountingStream& stream) : stream_(stream) {}

    bool Default() { return value(); }
    bool String(const char*, rapidjson::SizeType, bool) { return value(); }
    bool StartObject() { return open(); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() {
        const bool isList = depth_ == 1 && lastRootKey_ == "narrationList" && !listSeen_;
        open();
        if (isList) {
            listSeen_ = true;
            inList_ = true;
        }
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        if (inList_ && depth_ == 2) inList_ = false;
        return close();
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        if (depth_ == 1) lastRootKey_.assign(str, length);
        return true;
    }

    const std::vector<int>& lines() const { return lines_; }

private:
    void noteElement() {
        if (inList_ && depth_ == 2) lines_.push_back(stream_.line());
    }
    bool value() {
        noteElement();
        return true;
    }
    bool open() {
        noteElement();
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    const LineCountingStream& stream_;
    int depth_ = 0;
    std::string lastRootKey_;
    bool listSeen_ = false;
    bool inList_ = false;
    std::vector<int> lines_;
};

std::vector<int> entryLines(const std::string& text) {
    LineCountingStream stream(text);
    EntryLineHandler handler(stream);
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
    return handler.lines();
}

int lineOfOffset(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// ---------------------------------------------------------------------------------------------
// Checking one file
// ---------------------------------------------------------------------------------------------

using check_script::kClean;
using check_script::kFindings;
using check_script::kUnreadable;

class FileReport {
public:
    FileReport(std::string file, std::ostream& out) : file_(std::move(file)), out_(out) {}

    void finding(int line, size_t entry, const std::string& message) {
        out_ << file_ << ':' << line << ": entry " << entry << ": " << message << '\n';
        ++findings_;
    }
    void fileFinding(const std::string& message) {
        out_ << file_ << ": " << message << '\n';
        ++findings_;
    }
    int findings() const { return findings_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::ostream& out_;
    int findings_ = 0;
};

std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

const char* typeName(const rapidjson::Value& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return "a boolean";
    if (v.IsNumber()) return "a number";
    if (v.IsString()) return "a string";
    if (v.IsArray()) return "an array";
    return "an object";
}

// Checks the keys and types of one entry; returns its event id ("" when it has none usable).
std::string checkEntryShape(const rapidjson::Value& entry, int line, size_t index,
                            FileReport& report) {
    if (!entry.IsObject()) {
        report.finding(line, index, std::string("is ") + typeName(entry) + ", not an object");
        return {};
    }
    for (const char* key : {"imgId", "bgm", "textJp", "textEg", "eventId"}) {
        const auto it = entry.FindMember(key);
        if (it == entry.MemberEnd()) {
            report.finding(line, index, "key " + quoted(key) + " is missing");
        } else if (!it->value.IsString()) {
            report.finding(line, index,
                           "key " + quoted(key) + " must be a string, not " + typeName(it->value));
        }
    }
    const auto time = entry.FindMember("time");
    if (time == entry.MemberEnd()) {
        report.finding(line, index, "key \"time\" is missing");
    } else if (!time->value.IsNumber()) {
        report.finding(line, index,
                       std::string("key \"time\" must be a number, not ") + typeName(time->value));
    } else if (time->value.GetDouble() < 0) {
        report.finding(line, index, "time must not be negative");
    }
    const auto event = entry.FindMember("eventId");
    if (event != entry.MemberEnd() && event->value.IsString()) {
        return std::string(event->value.GetString(), event->value.GetStringLength());
    }
    return {};
}

}  // namespace

int check_script::checkText(const std::string& text, const std::string& file, std::ostream& out,
                            std::ostream& err) {
    rapidjson::Document doc;
    // Iterative parsing, here and in entryLines: no nesting depth can exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        err << file << ':' << lineOfOffset(text, doc.GetErrorOffset())
            << ": malformed JSON: " << rapidjson::GetParseError_En(doc.GetParseError()) << '\n';
        return kUnreadable;
    }
    if (!doc.IsObject()) {
        err << file << ": not a narration script: the root is not an object\n";
        return kUnreadable;
    }
    const auto listIt = doc.FindMember("narrationList");
    if (listIt == doc.MemberEnd() || !listIt->value.IsArray()) {
        err << file << ": not a narration script: no \"narrationList\" array\n";
        return kUnreadable;
    }
    const auto& list = listIt->value.GetArray();
    const std::vector<int> lines = entryLines(text);
    auto lineOf = [&](size_t i) { return i < lines.size() ? lines[i] : 0; };

    FileReport report(file, out);
    std::vector<std::string> seen;  // event ids of the entries before the current one
    bool conversationOpen = false;
    std::string lastEvent;
    size_t firstEnding = 0;  // 1-based entry number of the first "ending", 0 = none

    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const size_t index = size_t{i} + 1;
        const int line = lineOf(i);
        const std::string event = checkEntryShape(list[i], line, index, report);
        lastEvent = event;
        if (event.empty()) continue;

        if (!isKnownEvent(event)) {
            std::string message = "unknown event id " + quoted(event);
            if (const auto hint = caseInsensitiveMatch(event); !hint.empty()) {
                message += " (event ids are case-sensitive: did you mean " + quoted(hint) + "?)";
            }
            report.finding(line, index, message);
        }

        for (const OrderRule& rule : orderRules()) {
            if (std::find(rule.users.begin(), rule.users.end(), event) == rule.users.end()) {
                continue;
            }
            if (std::find(seen.begin(), seen.end(), rule.creator) == seen.end()) {
                report.finding(line, index,
                               quoted(event) + " uses " + std::string(rule.object) + " before " +
                                   quoted(rule.creator) + " has created it");
            }
        }

        if (event == "on") {
            if (conversationOpen) {
                report.finding(line, index,
                               "\"on\" while a conversation is already open (no \"off\" or "
                               "\"off_noattack\" since the last \"on\")");
            }
            conversationOpen = true;
        } else if (event == "off" || event == "off_noattack") {
            if (!conversationOpen) {
                report.finding(line, index, quoted(event) + " with no conversation open");
            }
            conversationOpen = false;
        } else if (event == "ending" && firstEnding == 0) {
            firstEnding = index;
        }
        seen.push_back(event);
    }

    if (firstEnding != 0 && firstEnding < list.Size()) {
        report.finding(lineOf(firstEnding - 1), firstEnding,
                       "\"ending\" before the last line: the " +
                           std::to_string(list.Size() - firstEnding) +
                           " line(s) after it never play");
    }
    if (list.Size() == 0) {
        report.fileFinding("the script has no lines; it must end with an \"ending\" line");
    } else if (lastEvent != "ending") {
        report.finding(
            lineOf(list.Size() - 1), list.Size(),
            "the script does not end with an \"ending\" line (the last line's event is " +
                (lastEvent.empty() ? std::string("empty") : quoted(lastEvent)) +
                "): the stage would run past its last line");
    }

    if (report.findings() > 0) {
        out << file << ": " << report.findings() << " finding(s)\n";
        return kFindings;
    }
    double total = 0;
    for (rapidjson::SizeType i = 0; i + 1 < list.Size(); ++i) total += list[i]["time"].GetDouble();
    out << file << ": OK, " << list.Size() << " lines, " << total << " s to the ending line\n";
    return kClean;
}

// The fuzz target builds this file without the tool's own main.
#ifndef CHECK_SCRIPT_NO_MAIN
namespace {

int checkFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << file << ": cannot read the file\n";
        return kUnreadable;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return check_script::checkText(buffer.str(), file, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: check_script FILE...\n"
                     "Checks stage narration scripts; exit 0 clean, 1 findings, 2 unreadable or "
                     "malformed.\n";
        return kUnreadable;
    }
    int status = kClean;
    for (int i = 1; i < argc; ++i) status = std::max(status, checkFile(argv[i]));
    return status;
}
#endif
