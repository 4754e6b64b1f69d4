// Replays: the file reads back exactly what was written and refuses what it
// cannot play; the same seed and input give the same state hash; a run
// recorded here with keys and a click replays to the same hash in this
// process and in the real executable, and one moved input is caught at the
// first checkpoint after it.
#include "BuildConfig.h"
#include "DesktopRun.h"
#include "Replay.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Title.h"
#include "stage/RunStateHash.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/View.h>
#include <engine/platform/UserDefault.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

using desktop::InputEvent;
using desktop::InputKind;
using desktop::ReplayItem;
using desktop::ReplayItemKind;
using desktop_test::DesktopRun;
using Entry = engine::UserDefault::Entry;

namespace fs = std::filesystem;

// Headers built in this process carry this fixed clock instead of the current time, so the
// recordings made here do not depend on when the tests run.
constexpr std::int64_t kClock = 1'700'000'000;

desktop::ReplayHeader sampleHeader() {
    desktop::ReplayHeader h;
    h.version = BELLORY_VERSION;
    h.clock = kClock;
    h.language = "en";
    return h;
}

// Feeds the text straight to the parser with this build's version, so a version refusal can only
// come from what the text itself says.
desktop::ReplayLoad parse(const std::string& text) {
    std::istringstream in(text);
    return desktop::parseRecording(in, BELLORY_VERSION);
}

// Reads in binary mode so that line ends arrive unchanged. A file that cannot be opened gives an
// empty string, which then fails the caller's search for expected lines.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Exe {
    // Stays -1 when the pipe cannot be opened or the command does not exit normally. Real exit
    // codes run from 0 to 255, so -1 cannot be mistaken for one.
    int rc = -1;
    std::string out;  // stdout and stderr
};

// The real bellory with these arguments (already quoted where need be).
Exe runBellory(const std::string& args) {
    Exe result;
    // popen in read mode hands over only standard output; the redirect makes the shell send error
    // messages down the same pipe, so that a failed expectation can print them.
    FILE* pipe = popen(("'" BELLORY_EXE "' " + args + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    // A line longer than the buffer comes in several pieces and is joined again in out. The loop
    // reads until the pipe is closed, so the child is never left blocked on a full pipe while
    // pclose waits for it.
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) result.out += buf;
    // pclose returns a wait status, not the exit code. An exit with 3 has to be unpacked by
    // WEXITSTATUS before it can be compared with 3, and that macro only means something when
    // WIFEXITED holds.
    const int status = pclose(pipe);
    result.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Headless, in its own fresh data folder.
Exe replayWithTheExecutable(const fs::path& file) {
    return runBellory("--headless --replay '" + file.string() + "'");
}

// A fresh folder for one test's files.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string and not
        // a literal.
        std::string pattern = (fs::temp_directory_path() / "bellory-replay-test-XXXXXX").string();
        // If no folder could be made the path stays empty, and the destructor's remove_all of an
        // empty path removes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        // The overload with an error code does not throw when a file cannot be removed; an
        // exception leaving a destructor would end the whole test process. Tests declare the
        // TempDir first, so the stores and runs declared after it are destroyed before their
        // folder goes.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Only joins the names; nothing is created on disk.
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// ---- the file ----------------------------------------------------------------------------

ReplayItem input(std::uint64_t frame, InputEvent event, bool between = false) {
    // The kind is left at its default, since only background and foreground items set another. The
    // between flag marks an item that falls between two frames instead of in a frame's own input.
    ReplayItem item;
    item.frame = frame;
    item.between = between;
    item.event = std::move(event);
    return item;
}

// Formats each item as one line, parses the whole text and compares the structures, so formatter
// and parser are checked against each other and not against a fixed text.
TEST(ReplayFile, EveryKindOfInputReadsBackBitForBit) {
    // The lowest 64-bit value has no positive counterpart, so a reader that took the digits first
    // and negated them afterwards would overflow on it.
    constexpr std::int64_t kMouse = std::numeric_limits<std::int64_t>::min();
    // An item is one line of the file, so the newline in this text must be written as an escape,
    // as must the quote and the backslash; the multi-byte characters have to come through
    // unharmed.
    InputEvent text = InputEvent::textEvent("say \"hi\" \\ back\nslash\t\x01 日本語");
    ReplayItem background;
    background.frame = 9;
    background.between = true;
    background.kind = ReplayItemKind::Background;
    // The copy takes over the between flag; only the frame and the kind change.
    ReplayItem foreground = background;
    foreground.frame = 12;
    foreground.kind = ReplayItemKind::Foreground;

    // The frames never go down from one item to the next, because the parser refuses a frame lower
    // than the one before. Several items may share a frame, and their order must be kept.
    const std::vector<ReplayItem> items = {
        // Floats that decimal with too few digits would round: a third, a denormal, -0.
        input(1, InputEvent::touch(InputKind::TouchBegan, kMouse, {1.0f / 3.0f, 959.99994f})),
        input(1, InputEvent::touch(InputKind::TouchMoved, 7, {1e-40f, -0.0f})),
        input(2, InputEvent::touch(InputKind::TouchEnded, 7, {320.5f, 0.1f})),
        input(2, InputEvent::touch(InputKind::TouchCancelled, kMouse, {-12.25f, 1e30f})),
        input(3, InputEvent::engineKey(engine::KeyCode::Back, true)),
        input(3, InputEvent::engineKey(engine::KeyCode::Enter, false)),
        input(4, text),
        input(4, InputEvent::of(InputKind::DeleteBackward)),
        input(4, InputEvent::of(InputKind::Commit)),
        input(5, InputEvent::commandEvent(desktop::Command::Up, desktop::kKeyboardSource, true)),
        input(5, InputEvent::commandEvent(desktop::Command::PauseOrAccept, 4, false)),
        input(6, InputEvent::stick(3, -1.0f, 0.3f)),
        input(6, InputEvent::of(InputKind::PointerMoved)),
        input(7, InputEvent::of(InputKind::SourceGone, 3)),
        input(9, InputEvent::of(InputKind::CancelAll), true),
        background,
        foreground,
    };
    std::string file = desktop::formatHeader(sampleHeader()) + "begin\n";
    for (const ReplayItem& item : items) file += desktop::formatItem(item) + '\n';
    // The end frame equals that of the last item, 12; an end before the last input would be
    // refused.
    file += "end 12 00000000000000ff\n";

    const desktop::ReplayLoad load = parse(file);
    // This must stop the test on failure, as the lines below dereference the recording.
    ASSERT_TRUE(load.recording) << load.error << "\n" << file;
    ASSERT_EQ(load.recording->items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReplayItem& got = load.recording->items[i];
        EXPECT_EQ(got, items[i]) << "line: " << desktop::formatItem(items[i])
                                 << "\nread back: " << desktop::formatItem(got);
        // -0.0 and 0.0 compare equal, so the comparison above would not notice a lost sign; the
        // second item's y is there for this check.
        EXPECT_EQ(std::signbit(got.event.point.y), std::signbit(items[i].event.point.y));
    }
    EXPECT_EQ(load.recording->end->hash, 0xffu);
    EXPECT_EQ(load.recording->frames(), 12u);
}

TEST(ReplayFile, TheProgressSnapshotReadsBackAndRestoresTypeForType) {
    desktop::ReplayHeader h = sampleHeader();
    // The largest 32-bit seed, which a reader going through a signed 32-bit integer would not
    // hold.
    h.seed = 4294967295u;
    h.language = "ja";
    h.scene = "stage";
    h.manta = "a \"quoted\" manta";
    h.controlType = desktop::kControlSlider;

    TempDir dir;
    {
        // Written through the store's own setters, listed back by entries().
        engine::UserDefault source((dir / "source.sqlite").string());
        // One entry for each setter. 0.1f and a third have no exact short decimal form, and the
        // string holds a newline and quotes, so the values test both the precision and the quoting
        // of the header.
        source.setBoolForKey("appFirst", false);
        source.setIntegerForKey("playCnt", -5);
        source.setFloatForKey("volume", 0.1f);
        source.setDoubleForKey("ratio", 1.0 / 3.0);
        source.setStringForKey("rankingName", "ベア\n\"B\"");
        // Copied out while the source store is still open; the scope ends right after and closes
        // it, so the rest of the test works from the copy alone.
        h.store = source.entries();
    }
    ASSERT_EQ(h.store.size(), 5u);
    EXPECT_EQ(h.store[0].key, "appFirst") << "listed in key order";

    // The file stops right after its begin line. That is enough for a valid recording, so the
    // header can be tested without any input.
    const desktop::ReplayLoad load = parse(desktop::formatHeader(h) + "begin\n");
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_EQ(load.recording->header, h) << desktop::formatHeader(load.recording->header);

    engine::UserDefault fresh((dir / "fresh.sqlite").string());
    // Restored into a store on a file of its own, so what is read back below can only have come
    // from the parsed header.
    desktop::restoreStore(fresh, load.recording->header.store);
    EXPECT_EQ(fresh.entries(), h.store);
    EXPECT_EQ(fresh.getFloatForKey("volume"), 0.1f);
    // The default passed is true, so false can only come from the stored entry; a key that was
    // lost would give true and fail.
    EXPECT_FALSE(fresh.getBoolForKey("appFirst", true));
}

TEST(ReplayFile, RefusesOtherVersionsAndNamesTheBrokenLine) {
    const std::string head = desktop::formatHeader(sampleHeader());  // lines 1..8
    const std::string body = head + "begin\n";                       // line 9 is "begin"
    struct Case {
        const char* what;
        std::string file;
        // Tells a file that another format or build wrote from one that is simply broken. In the
        // table below only the first two cases expect it to be true.
        bool otherVersion;
        const char* message;
    };
    // The first case swaps only the format line and keeps the rest valid, so nothing but the
    // number 2 can cause the refusal. The second stops after its version line, so the version has
    // to be judged before the missing fields are noticed.
    const Case cases[] = {
        {"another format", "bellory-replay 2\n" + body.substr(body.find('\n') + 1), true,
         "format 2; this build reads format 1"},
        {"another build", "bellory-replay 1\nversion 0.0.0-elsewhere\n", true,
         "recorded by Bellory 0.0.0-elsewhere; this is " BELLORY_VERSION},
        {"not a replay", "hello\n", false, "not a Bellory replay"},
        {"empty", "", false, "empty"},
        {"no version first", "bellory-replay 1\nseed 3\n", false, "line 2: expected 'version'"},
        {"unknown field", head + "speed 3\nbegin\n", false, "line 9: unknown header field 'speed'"},
        {"a field missing", "bellory-replay 1\nversion " BELLORY_VERSION "\nbegin\n", false,
         "line 3: the header has no 'clock'"},
        {"a bad seed", body.substr(0, body.find("seed")) + "seed -1\n", false,
         "line 3: the seed is none or 0..4294967295"},
        {"no begin", head, false, "line 8: the file ends before its 'begin' line"},
        {"an unknown input", body + "10 jump high\n", false, "line 10: unknown input 'jump'"},
        {"a bad number", body + "10 touch-began 1 0x1p+3 twelve\n", false,
         "line 10: y must be a number, not 'twelve'"},
        {"a missing word", body + "10 command Up keyboard\n", false,
         "line 10: expected press or release"},
        {"a word too many", body + "10 commit now\n", false, "line 10: unexpected 'now'"},
        {"frames going back", body + "10 commit\n9 commit\n", false,
         "line 11: frame 9 comes after frame 10"},
        {"frame zero", body + "0 commit\n", false, "line 10: input at frame 0"},
        {"an open quote", body + "10 text \"abc\n", false, "line 10: a quoted text is not closed"},
        {"a bad escape", body + "10 text \"a\\qb\"\n", false, "line 10: unknown escape '\\q'"},
        {"a bad hash", body + "check 60 nothex\n", false, "line 10: a hash is up to 16"},
        {"checkpoints going back", body + "check 60 1\ncheck 60 2\n", false,
         "line 11: checkpoint 60 is not after checkpoint 60"},
        {"input after the end", body + "70 commit\nend 60 1\n", false,
         "line 11: the end at frame 60 comes before input at frame 70"},
        {"a line after the end", body + "end 60 1\n61 commit\n", false,
         "line 11: '61' after the end line"},
    };
    // Expectations instead of assertions, so one failing case does not hide those after it; the
    // text in what says which case it was.
    for (const Case& c : cases) {
        const desktop::ReplayLoad load = parse(c.file);
        EXPECT_FALSE(load.recording) << c.what;
        EXPECT_EQ(load.otherVersion, c.otherVersion) << c.what;
        EXPECT_NE(load.error.find(c.message), std::string::npos)
            << c.what << ": expected '" << c.message << "' in '" << load.error << "'";
    }

    // Comments, blank lines and a CR-LF file are all fine.
    std::string edited = "# shared by a friend\r\n" + body + "\r\n  # a note\r\n5 commit\r\n";
    // Everything before the first 'version' is replaced by a format line ending in CR-LF. The
    // header lines after it still end in a bare LF, so both kinds of line end meet in one file.
    edited = "bellory-replay 1\r\n" + edited.substr(edited.find("version"));
    const desktop::ReplayLoad load = parse(edited);
    ASSERT_TRUE(load.recording) << load.error;
    EXPECT_FALSE(load.recording->end) << "a recording cut short has no end";
    // Without an end line the length is the frame of the last input, here the commit at frame 5.
    EXPECT_EQ(load.recording->frames(), 5u) << "it plays to its last input";
}

// ---- the flags -------------------------------------------------------------------------

TEST(ReplayFlags, SeedRecordAndReplayParseAndTheRecordingsOwnFlagsAreRefusedBesideIt) {
    // The seed uses the form with an equals sign and the other flags take a separate word, so both
    // ways of giving a value are covered.
    const auto ok = desktop::parseCommandLine(
        {"--seed=4294967295", "--record", "run.rec", "--headless", "--frames", "9"});
    ASSERT_EQ(ok.command, desktop::DesktopCommand::Run) << ok.error;
    EXPECT_EQ(ok.options.seed, 4294967295u);
    EXPECT_EQ(ok.options.recordFile, "run.rec");

    const auto replay = desktop::parseCommandLine({"--headless", "--replay", "run.rec"});
    ASSERT_EQ(replay.command, desktop::DesktopCommand::Run) << "the recording gives the frames";
    EXPECT_EQ(replay.options.replayFile, "run.rec");
    // The seed option stays unset, since a replay takes its seed from the recording's header.
    EXPECT_FALSE(replay.options.seed);

    // 4294967296 is one past the largest 32-bit value, so a parser that let it wrap would take it
    // as 0; 7x checks that trailing characters are not ignored. The --scene case puts its flag
    // before --replay, as the conflict must be found in either order.
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--seed", "4294967296"}, "--seed takes a whole number 0..4294967295"},
        {{"--seed", "-1"}, "--seed takes a whole number"},
        {{"--seed", "7x"}, "--seed takes a whole number"},
        {{"--record"}, "'--record' needs a value"},
        {{"--replay", "r", "--seed", "1"}, "--seed cannot be used with --replay"},
        {{"--replay", "r", "--lang", "ja"}, "--lang cannot be used with --replay"},
        {{"--scene", "stage", "--replay", "r"}, "--scene cannot be used with --replay"},
        {{"--replay", "r", "--manta", "mantax"}, "--manta cannot be used with --replay"},
        {{"--replay", "r", "--control", "slider"}, "--control cannot be used with --replay"},
        {{"--replay", "r", "--headless", "--frames", "5"}, "--frames cannot be used with --replay"},
        {{"--replay", "r", "--record", "w"}, "--record and --replay cannot be used together"},
    };
    for (const auto& [args, message] : bad) {
        const auto parsed = desktop::parseCommandLine(args);
        EXPECT_EQ(parsed.command, desktop::DesktopCommand::Error) << args[0] << " " << args[1];
        EXPECT_NE(parsed.error.find(message), std::string::npos)
            << "expected '" << message << "', got '" << parsed.error << "'";
    }
}

// ---- runs ----------------------------------------------------------------------------------

std::uint64_t stateHash() { return RunStateHash::current(); }

// When no entry has the id, the status keeps the manta it had before, which the second assertion
// catches. A failed assertion leaves only this helper: the test is marked as failed, but the
// caller runs on.
void useManta(const std::string& id) {
    GameStatus* status = GameManager::getInstance().getGameStatus();
    for (RefManta* m : GameManager::getInstance().getMantaList())
        if (m->getMantaId() == id) status->setRefManta(m);
    ASSERT_NE(status->getRefManta(), nullptr);
    ASSERT_EQ(status->getRefManta()->getMantaId(), id);
}

// Only queues the event. The caller has to step frames afterwards for the router to deliver it,
// and has to send the release itself.
void mouseButton(DesktopRun& run, Uint32 type, const engine::Vec2& designPoint) {
    // The view maps window pixels to design units; this run's window is the view's frame.
    const engine::Vec2 p =
        engine::Director::getInstance()->getOpenGLView()->designToFrame(designPoint);
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // Button events carry whole pixels, so the point is rounded to the nearest one: 99.6 becomes
    // 100, where a plain cast would give 99.
    e.button.x = static_cast<int>(std::lround(p.x));
    e.button.y = static_cast<int>(std::lround(p.y));
    run.router.queue(e);
}

// Half the content size is the centre in the node's own space, which is then converted to world
// space. An unknown name gives the origin and reports no failure here.
engine::Vec2 centreOf(DesktopRun& run, const char* name) {
    engine::Node* node = run.h.find(name);
    if (!node) return {};
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

// After the game's start-up, as --scene stage --manta ID does.
void openStage(const std::string& manta) {
    useManta(manta);
    engine::Director::getInstance()->replaceScene(SC_Main::createScene(""));
}

// The stage opened directly with the seed set before the game starts; 20 s
// of flight with dives and climbs by key.
std::uint64_t flyTheStage(const std::string& manta, std::uint32_t seed) {
    // Each call builds a run of its own, so two calls in one process also show whether anything
    // left over from the first changes the second.
    DesktopRun run;
    engine::Random::seed(seed);
    EXPECT_TRUE(run.launch());
    openStage(manta);
    run.h.step(300);
    EXPECT_NE(run.screen<SC_Main>(), nullptr);
    // Each turn holds the key for 90 steps and releases it for 210, so three turns make 900. With
    // the 300 above that is 1200 steps, the 20 s at 60 frames a second.
    for (SDL_Keycode key : {SDLK_DOWN, SDLK_UP, SDLK_DOWN}) {
        run.keyDown(key);
        run.h.step(90);
        run.keyUp(key);
        run.h.step(210);
    }
    // The hash is computed before the local run is destroyed, so it still sees the live stage.
    return RunStateHash::current();
}

// manta flies narration.json, mantax narration_x.json.
TEST(ReplayRun, TheSameSeedAndInputsGiveTheSameHashTwiceInOneProcess) {
    for (const char* manta : {"manta", "mantax"}) {
        const std::uint64_t first = flyTheStage(manta, 7);
        const std::uint64_t second = flyTheStage(manta, 7);
        // Compared as hex text so that a failure prints the hashes in the form the recordings and
        // the executable's messages use.
        EXPECT_EQ(RunStateHash::hex(first), RunStateHash::hex(second)) << manta;
        // The hash does see the run: another seed flies another sea.
        EXPECT_NE(RunStateHash::hex(first), RunStateHash::hex(flyTheStage(manta, 8))) << manta;
    }
}

struct TitleRun {
    // The router's frame count when the recording was finished; the file's end line must give the
    // same number.
    std::uint64_t frames = 0;
    std::uint64_t downFrame = 0;  // the frame whose input pressed Down
};

// Records, as the host does: the snapshot before the game starts (not a first
// launch, so the title comes first), the seed, then from the title with Return
// through the selection and the controls dialog to the stage, where Down is
// held (pressed five frames into a second) and the up zone is clicked.
TitleRun recordTitleRun(const fs::path& path) {
    TitleRun result;
    // The checks in this function are EXPECTs because an ASSERT cannot be used in a function that
    // returns a value. Callers therefore test HasFailure before they use the file.
    DesktopRun run;
    GameManager& gm = GameManager::getInstance();
    // The progress is changed before the header is made below, so the snapshot includes it.
    // Changed later, it would be missing from the file and a replay would start from other
    // settings.
    gm.setAppFirst(false);
    gm.addAllOkiami(300);

    desktop::DesktopOptions options;
    options.seed = 7;
    desktop::ReplayRecorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.open(path.string(),
                              desktop::makeReplayHeader(options, BELLORY_VERSION, kClock), error))
        << error;
    // Seeded before launch, so numbers drawn during start-up also belong to the recorded sequence.
    // The replay below seeds at the same point.
    engine::Random::seed(*options.seed);
    recorder.attach(run.router, stateHash);
    // The order matters: pumpFrame delivers the frame's input first, and inputDone then tells the
    // recorder that this frame has no more to come. The pump is set before launch so that the
    // start-up frames go through it too.
    engine::Director::getInstance()->setInputPump([&] {
        run.router.pumpFrame();
        recorder.inputDone();
    });

    EXPECT_TRUE(run.launch());
    EXPECT_TRUE(run.waitFor<SC_Title>(3)) << "the snapshot says this is not the first launch";
    run.h.advance(0.7f);
    run.press(SDLK_RETURN);  // shows the focus
    run.press(SDLK_RETURN);
    EXPECT_TRUE(run.waitFor<SC_SelectManta>(3));
    run.h.advance(1.5f);
    run.press(SDLK_RETURN);  // the basic manta
    run.h.step(1);
    run.press(SDLK_RETURN);  // buttons
    EXPECT_TRUE(run.waitFor<SC_Main>(6));

    while (run.router.frame() % desktop::kCheckpointFrames != 4) run.h.step(1);
    // The loop above stops four frames past a checkpoint. The key is queued now and delivered in
    // the next frame, so the press lands five past it.
    result.downFrame = run.router.frame() + 1;
    run.keyDown(SDLK_DOWN);
    run.h.step(40);
    run.keyUp(SDLK_DOWN);
    run.h.step(20);
    // Looked up only now, when the stage is up, because the node has to exist for its centre to be
    // found.
    const engine::Vec2 up = centreOf(run, "spUp");
    mouseButton(run, SDL_MOUSEBUTTONDOWN, up);
    run.h.step(30);
    mouseButton(run, SDL_MOUSEBUTTONUP, up);
    // Leaves time after the release for its effects to reach the state that is hashed at the end.
    run.h.step(90);

    result.frames = run.router.frame();
    // Called while the run is still alive, since the end line needs the hash of the final state.
    recorder.finish(result.frames);
    return result;
}

TEST(ReplayRun, ARunRecordedWithKeysAndAClickReplaysToTheSameHashHereAndInTheExecutable) {
    TempDir dir;
    const fs::path file = dir / "title.rec";
    const TitleRun recorded = recordTitleRun(file);
    // Stops here if any step of the recording failed, as a replay of a broken recording would only
    // add misleading errors.
    ASSERT_FALSE(::testing::Test::HasFailure());

    const desktop::ReplayLoad load = desktop::loadRecording(file.string(), BELLORY_VERSION);
    ASSERT_TRUE(load.recording) << load.error;
    const desktop::Recording& rec = *load.recording;
    ASSERT_TRUE(rec.end);
    EXPECT_EQ(rec.end->frame, recorded.frames);
    EXPECT_FALSE(rec.header.store.empty());
    const std::string text = slurp(file);
    // The mouse click is expected as a touch, because the file stores the input events the router
    // made and not the raw SDL ones. The check at frame 0 shows that the starting state is hashed
    // as well.
    for (const char* line : {"command Accept keyboard press", "command Down keyboard press",
                             "touch-began", "touch-ended", "check 0 ", "seed 7"})
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << text;

    // Here: a second run fed by the player, as the host feeds it.
    {
        DesktopRun run;
        // Store, seed and player are all in place before launch, in the order used when recording.
        // Restoring or seeding after launch would let start-up run on other settings or other
        // random numbers.
        desktop::restoreStore(engine::UserDefault::getInstance(), rec.header.store);
        engine::Random::seed(*rec.header.seed);
        desktop::ReplayPlayer player(rec, stateHash);
        // No hooks are needed, because this recording contains no background or foreground items.
        player.attach(run.router, {});
        ASSERT_TRUE(run.launch());
        run.h.step(static_cast<int>(player.frames()));
        EXPECT_TRUE(player.finish(player.frames())) << player.divergence();
        // One more than the check lines, as the hash on the end line is compared too.
        EXPECT_EQ(player.checkpointsPassed(), rec.checkpoints.size() + 1);
    }

    // The executable, headless, in its own fresh data folder.
    const Exe exe = replayWithTheExecutable(file);
    EXPECT_EQ(exe.rc, 0) << exe.out;
    // The expected report is built from the file itself, so the executable must reach the same
    // frame count, number of checks and final hash as the run recorded in this process.
    const std::string ok = "replay: ok frames=" + std::to_string(rec.end->frame) +
                           " checkpoints=" + std::to_string(rec.checkpoints.size() + 1) +
                           " hash=" + RunStateHash::hex(rec.end->hash);
    EXPECT_NE(exe.out.find(ok), std::string::npos) << "expected '" << ok << "' in\n" << exe.out;
}

// Edits the text of a good recording and leaves its check lines alone. The hashes then still
// describe the original run, and the changed input has to show up against them.
TEST(ReplayRun, AMovedInputDivergesAtTheFirstCheckpointAfterIt) {
    TempDir dir;
    const fs::path file = dir / "title.rec";
    const TitleRun recorded = recordTitleRun(file);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // The Down press 30 frames later: the state first differs after its own frame.
    std::vector<std::string> lines;
    {
        std::istringstream in(slurp(file));
        // Splitting at newlines keeps every item whole, because a newline inside a text is written
        // as an escape.
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    const std::string press = " command Down keyboard press";
    const auto original =
        std::find(lines.begin(), lines.end(), std::to_string(recorded.downFrame) + press);
    // The search compares the whole line, frame number included, so it finds exactly the press
    // that was recorded at downFrame.
    ASSERT_NE(original, lines.end()) << "no Down press at frame " << recorded.downFrame;
    lines.erase(original);
    // Down was released 40 frames after its press, so a press 30 later still comes before the
    // release and the key is held for 10 frames instead of 40. With checkpoints 60 apart, a press
    // moved from 605 to 635 is first seen by the one at 660.
    const std::uint64_t later = recorded.downFrame + 30;
    // Finds the first input with a higher frame, or else the end line. The new press must go
    // before it, since the parser refuses frames that go back. Check lines start with a letter and
    // are passed over; stoull reads the leading digits and stops at the space.
    auto at = std::find_if(lines.begin(), lines.end(), [later](const std::string& l) {
        if (l.rfind("end ", 0) == 0) return true;
        return std::isdigit(static_cast<unsigned char>(l[0])) && std::stoull(l) > later;
    });
    lines.insert(at, std::to_string(later) + press);
    const fs::path edited = dir / "edited.rec";
    {
        std::ofstream out(edited, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
    }

    // The first checkpoint after the press: downFrame is 5 frames into a second.
    const std::uint64_t checkpoint = recorded.downFrame - 5 + desktop::kCheckpointFrames;
    const desktop::ReplayLoad load = desktop::loadRecording(edited.string(), BELLORY_VERSION);
    ASSERT_TRUE(load.recording) << load.error;
    std::string recordedHash;
    // The hash comes from the file so that the message can be checked for the exact value the
    // executable compared against.
    for (const desktop::ReplayCheckpoint& c : load.recording->checkpoints)
        if (c.frame == checkpoint) recordedHash = RunStateHash::hex(c.hash);
    ASSERT_FALSE(recordedHash.empty()) << "no checkpoint at " << checkpoint;

    const Exe exe = replayWithTheExecutable(edited);
    // Exit code 3 stands for a replay that diverged, as opposed to 0 for one that matched and 2
    // for one refused before it starts.
    EXPECT_EQ(exe.rc, 3) << exe.out;
    const std::string diverged =
        "replay: diverged at frame " + std::to_string(checkpoint) + ": state ";
    EXPECT_NE(exe.out.find(diverged), std::string::npos) << "expected '" << diverged << "' in\n"
                                                         << exe.out;
    EXPECT_NE(exe.out.find(" but the recording has " + recordedHash + " (last input: frame "),
              std::string::npos)
        << exe.out;
    EXPECT_EQ(exe.out.find("replay: ok"), std::string::npos) << exe.out;
}

// The host's lifecycle hooks, as DesktopHost wires them to the window.
void enterBackground(DesktopRun& run, desktop::ReplayRecorder& recorder) {
    // The held input is let go first, so its cancel-all is recorded ahead of the background line.
    // The test below looks for the two lines in exactly this order.
    run.router.cancelAll();
    recorder.lifecycle(desktop::LifecycleSignal::Background);
    run.app.applicationDidEnterBackground();
}

// Records the signal before the app resumes, so the foreground line stands ahead of whatever the
// resumed game does.
void enterForeground(DesktopRun& run, desktop::ReplayRecorder& recorder) {
    recorder.lifecycle(desktop::LifecycleSignal::Foreground);
    run.app.applicationWillEnterForeground();
}

// A dive held while the window is minimised for 45 frames: the game stands
// still meanwhile, and the loss of focus lets go of the key's hold.
TEST(ReplayRun, ATimeInTheBackgroundReplaysBetweenTheSameFrames) {
    TempDir dir;
    const fs::path file = dir / "background.rec";
    {
        // This run lives in an inner scope so that it is gone before the runs that replay it are
        // built.
        DesktopRun run;
        desktop::DesktopOptions options;
        options.seed = 11;
        options.scene = "stage";
        // The scene and manta go into the header so that the executable can open the same stage by
        // itself; in this process openStage does it by hand.
        options.manta = "manta";
        desktop::ReplayRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(
            file.string(), desktop::makeReplayHeader(options, BELLORY_VERSION, kClock), error))
            << error;
        engine::Random::seed(11);
        recorder.attach(run.router, stateHash);
        engine::Director::getInstance()->setInputPump([&] {
            run.router.pumpFrame();
            recorder.inputDone();
        });
        ASSERT_TRUE(run.launch());
        openStage("manta");
        run.h.step(100);
        run.keyDown(SDLK_DOWN);
        run.h.step(10);
        enterBackground(run, recorder);
        // Frames are still counted while the game stands still: the background line is at 111, and
        // 45 steps later the foreground line is at 156.
        run.h.step(45);
        enterForeground(run, recorder);
        run.h.step(100);
        recorder.finish(run.router.frame());
    }
    const std::string text = slurp(file);
    // The first string spans two lines, so it also demands that cancel-all stands directly before
    // background with nothing in between.
    for (const char* line :
         {"\n111 between cancel-all\n111 between background\n", "\n156 between foreground\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << text;

    const desktop::ReplayLoad load = desktop::loadRecording(file.string(), BELLORY_VERSION);
    ASSERT_TRUE(load.recording) << load.error;
    // Played with the delegate's hooks, and without them: the pause is part of the run.
    for (const bool withLifecycle : {true, false}) {
        DesktopRun run;
        engine::Random::seed(11);
        desktop::ReplayPlayer player(*load.recording, stateHash);
        desktop::ReplayPlayer::Hooks hooks;
        if (withLifecycle) {
            // Does for the app what enterBackground and enterForeground do, but without cancelAll,
            // as the recorded cancel-all is played back like any other input.
            hooks.lifecycle = [&run](desktop::LifecycleSignal signal) {
                if (signal == desktop::LifecycleSignal::Background) {
                    run.app.applicationDidEnterBackground();
                } else {
                    run.app.applicationWillEnterForeground();
                }
            };
        }
        bool stopped = false;
        // Called by the player when the run diverges, so the flag must stay false in the pass that
        // has the lifecycle hook.
        hooks.stop = [&stopped] { stopped = true; };
        player.attach(run.router, std::move(hooks));
        ASSERT_TRUE(run.launch());
        // The stage is opened right after launch, at the same point as in the recording; a frame
        // more or less in between would shift the whole flight.
        openStage("manta");
        run.h.step(static_cast<int>(player.frames()));
        EXPECT_EQ(player.finish(player.frames()), withLifecycle) << player.divergence();
        EXPECT_EQ(stopped, !withLifecycle);
        if (!withLifecycle) {
            // Without the hook the game flies on from frame 111, where it should have paused, and
            // the checkpoint at 120 is the first to see the difference.
            EXPECT_NE(player.divergence().find("diverged at frame 120: "), std::string::npos)
                << player.divergence();
        }
    }

    const Exe exe = replayWithTheExecutable(file);
    EXPECT_EQ(exe.rc, 0) << exe.out;
    // The trailing space ends the number, so that 25 could not match a report of 255.
    const std::string ok = "replay: ok frames=" + std::to_string(load.recording->frames()) + " ";
    EXPECT_NE(exe.out.find(ok), std::string::npos) << exe.out;
}

// A replay into a folder the player names keeps what it wrote there, but only
// starts in one without settings: it would not start from the recording's progress.
TEST(ReplayRun, AReplayIntoAGivenDataFolderNeedsOneWithoutSettings) {
    TempDir dir;
    const fs::path file = dir / "short.rec";
    // One run provides both things the test needs: a short recording and a data folder that
    // already holds settings.
    const Exe recorded = runBellory("--headless --frames 90 --seed 5 --scene stage --data-dir '" +
                                    (dir / "own").string() + "' --record '" + file.string() + "'");
    ASSERT_EQ(recorded.rc, 0) << recorded.out;

    const fs::path used = dir / "own";  // it holds the settings of the run just recorded
    const Exe refused = runBellory("--headless --replay '" + file.string() + "' --data-dir '" +
                                   used.string() + "'");
    EXPECT_EQ(refused.rc, 2) << refused.out;
    EXPECT_NE(refused.out.find("already holds settings"), std::string::npos) << refused.out;

    // The test only names this folder and does not create it, so the executable has to make it.
    const fs::path fresh = dir / "fresh";
    const Exe replayed = runBellory("--headless --replay '" + file.string() + "' --data-dir '" +
                                    fresh.string() + "'");
    EXPECT_EQ(replayed.rc, 0) << replayed.out;
    // The 90 frames given to the recording run must come back from the file alone, since the
    // replay is given no frame count.
    EXPECT_NE(replayed.out.find("replay: ok frames=90 "), std::string::npos) << replayed.out;
    EXPECT_TRUE(fs::exists(fresh / engine::UserDefault::kFileName)) << "kept for a look afterwards";
}

}  // namespace
