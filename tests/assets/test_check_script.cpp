// The narration script checker (tools/check_script): it passes the shipped scripts and
// reports, with entry number and text line, each kind of fault a script can hold.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    // Stays -1 when the pipe cannot be opened or the command does not exit normally. No test
    // expects -1, so such a run fails its exit code check.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the checker through the shell and waits for it to end. Each path is wrapped in single
// quotes, so spaces are fine but a path must not itself hold a single quote. For one argument the
// command reads 'checker' 'a.json' 2>&1, which puts error messages into the same pipe as the
// normal output.
RunResult runChecker(const std::vector<std::string>& args) {
    std::string command = std::string("'") + BELLORY_CHECK_SCRIPT + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The pipe is read to its end before pclose, because closing it earlier would cut off a
    // checker that is still writing. The buffer is not null-terminated, so exactly n bytes are
    // appended each time.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // The wait status packs more than the exit code, so the code is taken out only when the
    // process really exited.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string fixture(const std::string& name) {
    return std::string(BELLORY_TEST_FIXTURES) + "/assets/scripts/" + name;
}

std::string resource(const std::string& name) {
    return std::string(BELLORY_RESOURCES) + "/" + name;
}

// A one-line-per-entry script of the given event ids, written to a fresh temporary file.
class TempScript {
public:
    explicit TempScript(const std::vector<std::string>& events) {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for several scripts within one process.
        path_ = fs::temp_directory_path() / ("check_script_" + std::to_string(getpid()) + "_" +
                                             std::to_string(counter++) + ".json");
        // The stream is local to the constructor, so the file is flushed and closed before a test
        // hands its path to the checker.
        std::ofstream out(path_);
        out << "{\"narrationList\": [\n";
        for (size_t i = 0; i < events.size(); ++i) {
            out << "  {\"imgId\": \"\", \"bgm\": \"\", \"textJp\": \"a\", \"textEg\": \"a\", "
                   "\"eventId\": \""
                << events[i] << "\", \"time\": 1}" << (i + 1 < events.size() ? ",\n" : "\n");
        }
        out << "]}\n";
    }
    // The file goes with the object, so the object must outlive the checker run that reads it.
    ~TempScript() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

}  // namespace

// Each file's own OK line is looked for as well as the exit code. "narration.json: OK" is not a
// part of "narration_x.json: OK", so neither file can stand in for the other.
TEST(CheckScript, PassesBothShippedNarrationScripts) {
    const RunResult r = runChecker({resource("narration.json"), resource("narration_x.json")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("narration.json: OK"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("narration_x.json: OK"), std::string::npos) << r.output;
}

// One fixture per order rule, plus the other faults. Each expected text holds the
// "file:line: entry N:" position, so the text line and the entry number are both checked.
TEST(CheckScript, ReportsEachFaultWithItsPosition) {
    struct Case {
        const char* fixture;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"order_eddie_appear.json",
         {"order_eddie_appear.json:3: entry 2: \"EddieSurprised\" uses the pilot's plane before "
          "\"EddieAppear\""}},
        {"order_attack_start.json",
         {"order_attack_start.json:4: entry 3: \"AttackStart2\" uses the fighter before "
          "\"AttackStart\""}},
        {"order_attack_max.json",
         {"order_attack_max.json:6: entry 5: \"MaxDisappear\" uses the boss Max before "
          "\"AttackMax\""}},
        {"order_max_robot.json",
         {"order_max_robot.json:5: entry 4: \"AttackRobot2\" uses Max's mothership before "
          "\"MaxRobot\""}},
        {"order_attack_robot.json",
         {"order_attack_robot.json:3: entry 2: \"ShakeRobot\" uses the robot before "
          "\"AttackRobot\""}},
        // Pretty-printed over many lines: the line is where the entry's '{' stands.
        {"order_salmon_appear.json",
         {"order_salmon_appear.json:19: entry 3: \"AttackSalmon\" uses the salmon before "
          "\"SalmonAppear\""}},
        {"unknown_event.json",
         {"unknown_event.json:3: entry 2: unknown event id \"EddieDisappear\"",
          "unknown_event.json:4: entry 3: unknown event id \"attackstart\"",
          "did you mean \"AttackStart\"?"}},
        {"no_ending.json",
         {"no_ending.json:4: entry 3: the script does not end with an \"ending\" line"}},
        {"early_ending.json",
         {"early_ending.json:4: entry 3: \"ending\" before the last line: the 2 line(s) after it "
          "never play",
          "early_ending.json:6: entry 5: the script does not end with an \"ending\" line"}},
        {"unbalanced_conversation.json",
         {"unbalanced_conversation.json:3: entry 2: \"on\" while a conversation is already open",
          "unbalanced_conversation.json:5: entry 4: \"off\" with no conversation open"}},
        {"bad_entries.json",
         {"bad_entries.json:2: entry 1: key \"time\" is missing",
          "bad_entries.json:3: entry 2: key \"time\" must be a number, not a string",
          "bad_entries.json:4: entry 3: key \"bgm\" must be a string, not null",
          "bad_entries.json:4: entry 3: time must not be negative",
          "bad_entries.json:5: entry 4: is a string, not an object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const RunResult r = runChecker({fixture(c.fixture)});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The texts are searched for anywhere in the output, so their order does not matter and
        // further findings do not fail the case.
        for (const std::string& text : c.expected) {
            EXPECT_NE(r.output.find(text), std::string::npos) << "expected: " << text << "\ngot:\n"
                                                              << r.output;
        }
    }
    // An empty list is readable, so it counts as a finding with exit code 1, not as an unreadable
    // file with 2.
    const TempScript empty({});
    const RunResult r = runChecker({empty.path()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the script has no lines"), std::string::npos) << r.output;
}

// Every "creator before user" pair of the stage's order rules, with the creator placed just
// after its user: the checker must name the user's entry and the missing creator.
TEST(CheckScript, EveryOrderRuleRejectsTheCreatorComingLate) {
    // A user with several creators has a row for each: "EddieRobot" is listed under both
    // "EddieAppear" and "AttackStart". A new order rule needs its own row here to be covered.
    const std::vector<std::pair<std::string, std::string>> creatorUser = {
        {"EddieAppear", "EddieSurprised"}, {"EddieAppear", "AttackStart"},
        {"EddieAppear", "EddieRobot"},     {"EddieAppear", "AttackRobot"},
        {"AttackStart", "AttackStart2"},   {"AttackStart", "AttackLaser"},
        {"AttackStart", "MaxDisappear"},   {"AttackStart", "AttackShip"},
        {"AttackStart", "EddieRobot"},     {"AttackMax", "MaxDisappear"},
        {"MaxRobot", "AttackRobot2"},      {"AttackRobot", "AttackRobot2"},
        {"AttackRobot", "ShakeRobot"},     {"AttackRobot", "SalmonAppear"},
        {"SalmonAppear", "AttackSalmon"},  {"SalmonAppear", "AttackSatellite"},
    };
    for (const auto& [creator, user] : creatorUser) {
        SCOPED_TRACE(creator + " before " + user);
        const TempScript late({user, creator, "ending"});
        const RunResult r = runChecker({late.path()});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The text stops after "uses " because the wording that follows differs from rule to rule.
        const std::string expected = ":2: entry 1: \"" + user + "\" uses ";
        const size_t at = r.output.find(expected);
        ASSERT_NE(at, std::string::npos) << "expected: " << expected << "\ngot:\n" << r.output;
        // The finding for this creator, not only one for another of the user's creators.
        EXPECT_NE(r.output.find("before \"" + creator + "\" has created it"), std::string::npos)
            << r.output;
    }
    // Events that need nothing pass on their own: the rules are not over-eager.
    const TempScript independent({"on", "EddieAppear", "EddieBellory", "MaxAppear", "AttackLaser2",
                                  "AttackMax", "MaxRobot", "off", "ending"});
    // Exit code 0 means no finding of any kind, which is why this script also pairs "on" with
    // "off" and closes with "ending".
    const RunResult r = runChecker({independent.path()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Exit code 2 is for input that cannot be checked at all, or a call without files, while 1 means a
// script was read and has faults.
TEST(CheckScript, UnreadableOrMalformedFilesExitWithTwo) {
    const RunResult malformed = runChecker({fixture("malformed.json")});
    EXPECT_EQ(malformed.exitCode, 2) << malformed.output;
    EXPECT_NE(malformed.output.find("malformed.json:4: malformed JSON"), std::string::npos)
        << malformed.output;

    // A file without the list is not a script and gives 2, unlike a list that is there but empty,
    // which gives 1.
    const RunResult notScript = runChecker({fixture("not_a_script.json")});
    EXPECT_EQ(notScript.exitCode, 2) << notScript.output;
    EXPECT_NE(notScript.output.find("no \"narrationList\" array"), std::string::npos)
        << notScript.output;

    const RunResult missing = runChecker({fixture("does_not_exist.json")});
    EXPECT_EQ(missing.exitCode, 2) << missing.output;

    const RunResult noArgs = runChecker({});
    EXPECT_EQ(noArgs.exitCode, 2) << noArgs.output;
    EXPECT_NE(noArgs.output.find("usage"), std::string::npos) << noArgs.output;

    // Several files: the worst result wins, and every file is still reported.
    const RunResult mixed = runChecker(
        {resource("narration.json"), fixture("no_ending.json"), fixture("malformed.json")});
    // Alone, these files would give 0, 1 and 2.
    EXPECT_EQ(mixed.exitCode, 2) << mixed.output;
    EXPECT_NE(mixed.output.find("narration.json: OK"), std::string::npos) << mixed.output;
    EXPECT_NE(mixed.output.find("no_ending.json: 1 finding(s)"), std::string::npos) << mixed.output;
}

// Nesting is read without recursion: a script nested a million levels deep is a finding,
// not a stack overflow.
TEST(CheckScript, DeepNestingIsAFindingNotACrash) {
    const fs::path path =
        fs::temp_directory_path() / ("check_script_deep_" + std::to_string(getpid()) + ".json");
    {
        // The enclosing block closes the stream, so the whole file is on disk before the checker
        // opens it.
        std::ofstream out(path);
        constexpr size_t kDepth = 1000000;
        out << "{\"narrationList\": [" << std::string(kDepth, '[') << std::string(kDepth, ']')
            << "]}\n";
    }
    const RunResult r = runChecker({path.string()});
    fs::remove(path);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(":1: entry 1: is an array, not an object"), std::string::npos)
        << r.output;
}
