// The game's data files in Resources/: the manta list, the opening and ending stories, the
// stage narration scripts and the Max fortune scripts. They must load with the strict JSON
// rules the game's loaders use, hold every key with its JSON type, and carry content the
// game can play: the seven known mantas, a stage of four to six minutes that uses every
// event, lines short enough for their labels, and Max scripts in a playable order.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

enum class Kind { String, Int, Number };

struct Field {
    const char* key;
    Kind kind;
};

// Story-line records: stories, narration scripts and Max scripts.
const std::vector<Field> kLineFields = {
    {"imgId", Kind::String},  {"bgm", Kind::String},     {"textJp", Kind::String},
    {"textEg", Kind::String}, {"eventId", Kind::String}, {"time", Kind::Number},
};

// Manta records; the four counts must be written as JSON integers.
const std::vector<Field> kMantaFields = {
    {"mantaId", Kind::String}, {"imgId", Kind::String},  {"code", Kind::String},
    {"name", Kind::String},    {"detail", Kind::String}, {"okiami", Kind::Int},
    {"powerMax", Kind::Int},   {"hit", Kind::Number},    {"weight", Kind::Number},
    {"cure", Kind::Int},       {"speedMax", Kind::Int},
};

struct DataFile {
    const char* name;
    const char* list;
    const std::vector<Field>* fields;
};

const std::vector<DataFile> kDataFiles = {
    {"manta.json", "mantaList", &kMantaFields},
    {"op.json", "narrationList", &kLineFields},
    {"ending.json", "narrationList", &kLineFields},
    {"ending_x.json", "narrationList", &kLineFields},
    {"narration.json", "narrationList", &kLineFields},
    {"narration_x.json", "narrationList", &kLineFields},
    {"max.json", "narrationList", &kLineFields},
    {"max_retry.json", "narrationList", &kLineFields},
};

const char* kindName(Kind k) {
    switch (k) {
        case Kind::String:
            return "string";
        case Kind::Int:
            return "integer";
        case Kind::Number:
            return "number";
    }
    return "?";
}

bool hasKind(const rapidjson::Value& v, Kind k) {
    switch (k) {
        case Kind::String:
            return v.IsString();
        case Kind::Int:
            return v.IsInt();  // 7.0 is a double in RapidJSON, not an int
        case Kind::Number:
            return v.IsNumber();
    }
    return false;
}

// Parses a data file with the loaders' default (strict) rules, and also insists on valid UTF-8.
// Returns an empty string on success, else the reason.
std::string loadStrict(const std::string& name, rapidjson::Document& doc) {
    std::ifstream in(std::string(BELLORY_RESOURCES) + "/" + name, std::ios::binary);
    if (!in) return "cannot open " + name;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        return name + ": " + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
               std::to_string(doc.GetErrorOffset());
    }
    return {};
}

// The records of a data file's list; fails the test when the file does not load.
const rapidjson::Value& loadList(const std::string& name, const char* list,
                                 rapidjson::Document& doc) {
    const std::string error = loadStrict(name, doc);
    EXPECT_EQ(error, "");
    static const rapidjson::Value empty(rapidjson::kArrayType);
    if (!error.empty() || !doc.IsObject() || !doc.HasMember(list) || !doc[list].IsArray()) {
        ADD_FAILURE() << name << ": no \"" << list << "\" array";
        return empty;
    }
    return doc[list];
}

std::string str(const rapidjson::Value& record, const char* key) { return record[key].GetString(); }

std::vector<std::string> eventIds(const rapidjson::Value& list) {
    std::vector<std::string> out;
    for (const auto& line : list.GetArray()) out.push_back(str(line, "eventId"));
    return out;
}

// Seconds from the first line to the "ending" line, by the stage's timing rule: each line waits
// its own time before the next one plays (at normal text speed).
double secondsToEnding(const rapidjson::Value& list) {
    double total = 0;
    for (const auto& line : list.GetArray()) {
        if (str(line, "eventId") == "ending") return total;
        total += line["time"].GetDouble();
    }
    return -1;  // never reaches the ending
}

size_t codePoints(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

const std::vector<std::string> kStageEvents = {
    "on",           "off",          "off_noattack",    "EddieAppear",  "EddieSurprised",
    "EddieBellory", "ending",       "AttackStart",     "AttackStart2", "MaxAppear",
    "AttackLaser",  "AttackLaser2", "AttackMax",       "MaxDisappear", "AttackShip",
    "EddieRobot",   "AttackRobot",  "MaxRobot",        "AttackRobot2", "ShakeRobot",
    "SalmonAppear", "AttackSalmon", "AttackSatellite",
};

}  // namespace

TEST(DataFiles, ParseStrictlyAndEveryRecordHasEveryKeyOfItsType) {
    for (const DataFile& file : kDataFiles) {
        SCOPED_TRACE(file.name);
        rapidjson::Document doc;
        const rapidjson::Value& list = loadList(file.name, file.list, doc);
        EXPECT_GT(list.Size(), 0u) << "the game expects at least one record";
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            const rapidjson::Value& record = list[i];
            ASSERT_TRUE(record.IsObject()) << "record " << i;
            for (const Field& f : *file.fields) {
                const auto it = record.FindMember(f.key);
                if (it == record.MemberEnd()) {
                    ADD_FAILURE() << "record " << i << ": key \"" << f.key << "\" is missing";
                } else {
                    EXPECT_TRUE(hasKind(it->value, f.kind))
                        << "record " << i << ": key \"" << f.key << "\" must be a JSON "
                        << kindName(f.kind);
                }
            }
            // Exactly the listed keys: a misspelt key would otherwise be ignored silently.
            EXPECT_EQ(record.MemberCount(), file.fields->size())
                << "record " << i << " has extra keys";
        }
    }
}

TEST(NarrationScripts, LastFourToSixMinutesToTheEnding) {
    for (const char* name : {"narration.json", "narration_x.json"}) {
        SCOPED_TRACE(name);
        rapidjson::Document doc;
        const rapidjson::Value& list = loadList(name, "narrationList", doc);
        const double seconds = secondsToEnding(list);
        EXPECT_GE(seconds, 240.0) << "got " << seconds << " s";
        EXPECT_LE(seconds, 360.0) << "got " << seconds << " s";
    }
}

TEST(NarrationScripts, UseEveryStageEventAndTheChristmasScriptFollowsTheSameCourse) {
    rapidjson::Document normalDoc, xmasDoc;
    const std::vector<std::string> normal =
        eventIds(loadList("narration.json", "narrationList", normalDoc));
    const std::vector<std::string> xmas =
        eventIds(loadList("narration_x.json", "narrationList", xmasDoc));

    std::set<std::string> used(normal.begin(), normal.end());
    used.erase("");
    const std::set<std::string> all(kStageEvents.begin(), kStageEvents.end());
    for (const std::string& e : all)
        EXPECT_TRUE(used.count(e)) << "narration.json never uses \"" << e << "\"";
    for (const std::string& e : used)
        EXPECT_TRUE(all.count(e)) << "narration.json uses unknown \"" << e << "\"";

    EXPECT_EQ(xmas, normal) << "the Christmas script must run the same events in the same order";
    ASSERT_FALSE(normal.empty());
    EXPECT_EQ(normal.front(), "on") << "the stage opens with a conversation";
}

// The first record of every script sets the picture and the music: nothing is on screen or
// playing before it (the stage's icon starts blank, the story and Max pictures start empty).
TEST(Scripts, FirstLineSetsPictureAndMusic) {
    for (const char* name : {"op.json", "ending.json", "ending_x.json", "narration.json",
                             "narration_x.json", "max.json", "max_retry.json"}) {
        SCOPED_TRACE(name);
        rapidjson::Document doc;
        const rapidjson::Value& list = loadList(name, "narrationList", doc);
        ASSERT_GT(list.Size(), 0u);
        EXPECT_NE(str(list[0], "imgId"), "");
        EXPECT_NE(str(list[0], "bgm"), "");
        EXPECT_NE(str(list[0], "bgm"), "stop");
    }
}

// Every line is written in both languages and fits its label: the stage header takes one line of
// about 30 Japanese or 60 English characters; story pages and Max's lines take up to three such
// lines.
TEST(Scripts, EveryTextIsBilingualAndFitsItsLabel) {
    struct Limit {
        const char* name;
        size_t maxLines;
    };
    for (const Limit& file :
         {Limit{"narration.json", 1}, Limit{"narration_x.json", 1}, Limit{"op.json", 3},
          Limit{"ending.json", 3}, Limit{"ending_x.json", 3}, Limit{"max.json", 3},
          Limit{"max_retry.json", 3}}) {
        SCOPED_TRACE(file.name);
        rapidjson::Document doc;
        const rapidjson::Value& list = loadList(file.name, "narrationList", doc);
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            for (const auto& [key, maxChars] :
                 {std::pair{"textJp", size_t{30}}, std::pair{"textEg", size_t{60}}}) {
                const std::string text = str(list[i], key);
                EXPECT_FALSE(text.empty()) << "record " << i + 1 << ": empty " << key;
                const std::vector<std::string> lines = splitLines(text);
                EXPECT_LE(lines.size(), file.maxLines)
                    << "record " << i + 1 << " " << key << ": " << text;
                for (const std::string& line : lines) {
                    EXPECT_LE(codePoints(line), maxChars)
                        << "record " << i + 1 << " " << key << ": " << line;
                }
            }
        }
    }
}

TEST(MantaList, HoldsTheSevenKnownMantasOnceEachWithDistinctTuning) {
    rapidjson::Document doc;
    const rapidjson::Value& list = loadList("manta.json", "mantaList", doc);

    std::multiset<std::string> ids;
    std::set<std::string> codes;
    size_t withCode = 0, withoutCode = 0;
    std::set<std::tuple<int, double, int, int>> tunings;  // powerMax, hit, speedMax, cure
    for (const auto& m : list.GetArray()) {
        const std::string id = str(m, "mantaId");
        SCOPED_TRACE(id);
        ids.insert(id);
        EXPECT_NE(str(m, "name"), "");
        EXPECT_NE(str(m, "detail"), "");
        EXPECT_NE(str(m, "imgId"), "");
        const std::string code = str(m, "code");
        if (code.empty()) {
            ++withoutCode;
        } else {
            ++withCode;
            EXPECT_TRUE(codes.insert(code).second)
                << "present code \"" << code << "\" is used twice";
        }
        EXPECT_GE(m["okiami"].GetInt(), 0);
        EXPECT_GT(m["powerMax"].GetInt(), 0);
        EXPECT_GT(m["hit"].GetDouble(), 0.0);
        EXPECT_GT(m["cure"].GetInt(), 0);
        // The stage never lets the speed fall below 10; a lower top speed would swap the bounds.
        EXPECT_GE(m["speedMax"].GetInt(), 10);
        EXPECT_LE(m["speedMax"].GetInt(), 40);
        tunings.insert({m["powerMax"].GetInt(), m["hit"].GetDouble(), m["speedMax"].GetInt(),
                        m["cure"].GetInt()});
    }
    for (const char* id :
         {"manta", "mantared", "mantabig", "mantablack", "mantagreen", "mantax", "mantany"}) {
        EXPECT_EQ(ids.count(id), 1u) << "manta id \"" << id << "\"";
    }
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_EQ(tunings.size(), ids.size()) << "every manta should fly differently";
    EXPECT_GE(withCode, 1u);
    EXPECT_GE(withoutCode, 1u);

    for (const auto& m : list.GetArray()) {
        if (str(m, "mantaId") == "manta") {
            EXPECT_EQ(m["okiami"].GetInt(), 0) << "the basic manta is free";
            EXPECT_EQ(str(m, "code"), "");
        }
    }
}

// The fortune runs deal → turn → read → fortune → present, in that order, and both scripts end on
// "exit"; an id the scene does not know would silently do nothing, so none may appear.
TEST(MaxScripts, RunTheFortuneInOrderAndEndOnExit) {
    const std::set<std::string> known = {"",           "sendCard",      "openCard",   "exeCard",
                                         "exeFortune", "presentOkiami", "nowWorking", "exit"};
    rapidjson::Document maxDoc, retryDoc;
    const std::vector<std::string> max = eventIds(loadList("max.json", "narrationList", maxDoc));
    const std::vector<std::string> retry =
        eventIds(loadList("max_retry.json", "narrationList", retryDoc));
    for (const auto* script : {&max, &retry}) {
        for (const std::string& e : *script)
            EXPECT_TRUE(known.count(e)) << "unknown Max event \"" << e << "\"";
        ASSERT_FALSE(script->empty());
        EXPECT_EQ(script->back(), "exit");
    }

    std::vector<std::string> fortune;
    std::copy_if(max.begin(), max.end(), std::back_inserter(fortune),
                 [](const std::string& e) { return !e.empty() && e != "exit"; });
    EXPECT_EQ(fortune, (std::vector<std::string>{"sendCard", "openCard", "exeCard", "exeFortune",
                                                 "presentOkiami"}));

    // The retry script only says how long Max is still busy.
    EXPECT_EQ(std::count(retry.begin(), retry.end(), "nowWorking"), 1);
    EXPECT_EQ(std::count(retry.begin(), retry.end(), "presentOkiami"), 0)
        << "no second present within the hour";
}
