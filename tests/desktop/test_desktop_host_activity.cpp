// The host-activity methods the game calls through the Java bridge, as the game
// calls them (JniHelper): the ranking board shown above the game until tapped,
// scores recorded for the signed-up name, shares saved under the data folder,
// and only web addresses handed to the system opener, as one argument.
#include "DesktopHost.h"
#include "GameSettings.h"
#include "HostActivity.h"
#include "RankingOverlay.h"
#include "ScreenRegistry.h"

#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/platform/JavaBridge.h>
#include <engine/platform/Jni.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::HostActivity;
using engine::testing::Harness;

// The fixture registers the methods under this name and every lookup uses the same constant, so
// the two cannot drift apart.
constexpr const char* kHost = BELLORY_HOST_ACTIVITY_CLASS;
// The fixture's clock returns this every time, which makes the names of shared files predictable
// and lets two shares fall in the same second.
constexpr const char* kStamp = "20250102-030405";

// Reads in binary mode, so image bytes come back unchanged. A file that cannot be opened reads as
// an empty string, which fails a comparison with any expected text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The overloads of toJava and freeJava let callHost treat each argument alike. An int needs no
// environment and no release, yet takes the same parameters so that one expression fits both
// kinds.
engine::jint toJava(engine::JNIEnv*, int value) { return value; }
// Makes a new local reference, which the caller must give back through freeJava. The tests count
// live references, so a forgotten one shows.
engine::jstring toJava(engine::JNIEnv* env, const std::string& text) {
    return env->NewStringUTF(text.c_str());
}
void freeJava(engine::JNIEnv*, engine::jint) {}
void freeJava(engine::JNIEnv* env, engine::jstring text) { env->DeleteLocalRef(text); }

// Calls a host method the way the game's wrappers do: look up, make the Java
// strings, call, free everything made.
template <typename... Args>
bool callHost(const char* method, const char* signature, const Args&... args) {
    engine::JniMethodInfo info;
    // False means only that the lookup failed. A host method that refuses its input still gives
    // true, so refusals have to be checked through the log, the board or the notice.
    if (!engine::JniHelper::getStaticMethodInfo(info, kHost, method, signature)) return false;
    // The converted arguments are kept in a tuple because they are needed twice: once for the
    // call, and once to free them afterwards.
    std::tuple javaArgs{toJava(info.env, args)...};
    std::apply(
        [&](auto... v) {
            info.env->CallStaticVoidMethod(info.classID, info.methodID, v...);
            (freeJava(info.env, v), ...);
        },
        javaArgs);
    // The lookup hands out the class as a local reference too, so it is released along with the
    // arguments.
    info.env->DeleteLocalRef(info.classID);
    return true;
}

// The signature reads: a String, two ints, no result. The call passes its arguments as a variable
// list, so name, score and board must stay in this order and of these types.
bool signup(const std::string& name, int score, int board) {
    return callHost("signupAndSendRanking", "(Ljava/lang/String;II)V", name, score, board);
}

// A full-screen node of the game beneath the host's overlays: counts the touches
// and back-key releases that reach it.
struct GameSpy {
    int touches = 0;
    int backKeys = 0;
};

// Puts a scene that counts what it hears beneath a real HostActivity whose opener and clock are
// replaced. Tests call the host through the bridge, then look at the screen, the log, the board or
// the recorded opener calls.
class DesktopHostActivity : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Scene* scene = engine::Scene::create();
        engine::Node* game = engine::Node::create();
        game->setContentSize(engine::Size(640, 960));
        scene->addChild(game, 6000000);  // where the game's modal dialogs sit
        auto* touch = engine::EventListenerTouchOneByOne::create();
        // The spy claims and swallows every touch that gets to it, as a modal dialog would. A
        // touch it did not count was therefore stopped above it.
        touch->setSwallowTouches(true);
        touch->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++spy_.touches;
            return true;
        };
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
            if (key == engine::KeyCode::Back) ++spy_.backKeys;
        };
        auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithSceneGraphPriority(touch, game);
        dispatcher->addEventListenerWithSceneGraphPriority(keys, game);
        engine::Director::getInstance()->runWithScene(scene);

        HostActivity::Settings settings;
        settings.classPath = kHost;
        // Each call is recorded before anything else happens. openWith_ is looked up at call time,
        // so a test can set it after SetUp. When it is unset, a start is reported and no process
        // is run.
        settings.opener = [this](const std::vector<std::string>& argv) {
            opened_.push_back(argv);
            return openWith_ ? openWith_(argv) : HostActivity::Spawn{true};
        };
        settings.clock = [] { return std::string(kStamp); };
        host_ = std::make_unique<HostActivity>(std::move(settings));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the host methods.
        ASSERT_TRUE(host_->registerMethods());
        h_.step(1);
    }

    std::string text(const std::string& path) const {
        auto* label = dynamic_cast<engine::Label*>(h_.find(path));
        return label ? label->getString() : "<no label " + path + ">";
    }
    // A touch that begins and ends on the same spot, then one frame, so that what the tap caused
    // has taken effect before the test looks.
    void tapScreen() {
        h_.touchBegin({320, 480});
        h_.touchEnd({320, 480});
        h_.step(1);
    }

    // The first member, and so the last one destroyed: the scene's listeners and the host are used
    // with a live harness throughout.
    Harness h_;
    GameSpy spy_;
    std::vector<std::vector<std::string>> opened_;
    // What the opener does after recording its call; unset: reports a start.
    HostActivity::Opener openWith_;
    // Declared last, so it is destroyed first, while the members its opener captures through this
    // still exist.
    std::unique_ptr<HostActivity> host_;
};

// ---- Ranking ------------------------------------------------------------------------------

TEST_F(DesktopHostActivity, SignupShowsTheBoardWithThePlayersRankUntilATapThatDoesNotReachTheGame) {
    // Eleven scores plus the player's 500 make twelve entries. Only 900 and 700 are higher, so the
    // player is third. Everyone below moves down one place: player2 with 400 is fourth, and
    // player8 with 90 is tenth, the last one listed.
    desktop::RankingBoard& board = host_->board();
    const int others[] = {900, 700, 400, 300, 250, 200, 150, 100, 90, 80, 70};
    // Submitted straight to the board and not through the bridge, so no overlay is opened for
    // these entries.
    for (int i = 0; i < 11; ++i) board.submit(0, "player" + std::to_string(i), others[i]);
    // Taken before the call and compared after it, so references that were already live do not
    // count against the sign-up.
    const int refsBefore = engine::JavaBridge::getInstance().liveLocalRefs();

    ASSERT_TRUE(signup("くま", 500, 0));
    h_.step(1);
    EXPECT_EQ(engine::JavaBridge::getInstance().liveLocalRefs(), refsBefore);

    ASSERT_NE(h_.find("rankingOverlay"), nullptr) << "no board on screen after the call";
    EXPECT_EQ(text("rankingOverlay/lbRankingTitle"), "Ranking");
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 3 of 12");
    EXPECT_EQ(text("rankingOverlay/lbName3"), "くま");
    EXPECT_EQ(text("rankingOverlay/lbScore3"), "500");
    EXPECT_EQ(text("rankingOverlay/lbName10"), "player8");
    EXPECT_EQ(h_.find("rankingOverlay/lbName11"), nullptr) << "only the top ten are listed";
    auto* title = dynamic_cast<engine::Label*>(h_.find("rankingOverlay/lbRankingTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->getResolvedFontPath().find("JKG-M_3.ttf"), std::string::npos);
    EXPECT_TRUE(title->findMissingGlyphs().empty());

    tapScreen();
    EXPECT_EQ(h_.find("rankingOverlay"), nullptr) << "a tap must close the board";
    EXPECT_EQ(spy_.touches, 0) << "the closing tap reached the game";
    // The second tap gives the zero above its meaning: it shows that the spy does hear touches
    // once nothing covers it.
    tapScreen();
    EXPECT_EQ(spy_.touches, 1) << "with the board gone the game hears taps again";
}

TEST_F(DesktopHostActivity, EachBoardKeepsTheBestScoreAndASecondCallReplacesTheBoardShown) {
    // Both calls go to board 1, first with 10 and then with a lower 5. The first overlay is still
    // up when the second call comes.
    ASSERT_TRUE(signup("kuma", 10, 1));
    ASSERT_TRUE(signup("kuma", 5, 1));
    h_.step(1);
    // The overlays are counted among the notification node's children, because a lookup by path
    // would return one node and hide a second.
    int overlays = 0;
    for (engine::Node* child :
         engine::Director::getInstance()->getNotificationNode()->getChildren()) {
        if (child->getName() == desktop::RankingOverlay::kName) ++overlays;
    }
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(text("rankingOverlay/lbRankingTitle"), "Alice game ranking");
    EXPECT_EQ(text("rankingOverlay/lbScore1"), "10") << "a lower score replaced the best";
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 1 of 1");
    EXPECT_EQ(host_->board().count(0), 0) << "board 1 scores went to board 0";
}

// The game's side of the sign-up answer: what arrived, in order.
std::vector<bool> gAnswers;
// A native method is registered as a plain function pointer and cannot capture a fixture, so the
// answers go into a global vector. A test that uses it has to clear it first.
void answerSpy(engine::JNIEnv*, engine::jclass, engine::jboolean accepted) {
    gAnswers.push_back(accepted != engine::JNI_FALSE);
}

TEST_F(DesktopHostActivity, SignupAnswersTheGameWhetherTheBoardTookTheName) {
    gAnswers.clear();
    // With no native registered the sign-up must still work, without an answer and without a
    // refused call in the log. This also puts the first entry, kuma, on board 0.
    ASSERT_TRUE(signup("kuma", 10, 0));
    EXPECT_TRUE(gAnswers.empty()) << "no native registered: no answer";
    EXPECT_FALSE(h_.logged("refused native call"));

    engine::JNIEnv* env = engine::JniHelper::getEnv();
    engine::jclass host = env->FindClass(kHost);
    ASSERT_NE(host, nullptr);
    // The signature (Z)V, one boolean and no result, has to match answerSpy, since the cast to
    // void* removes any check by the compiler.
    const engine::JNINativeMethod native{HostActivity::kSignupAnswerNative, "(Z)V",
                                         reinterpret_cast<void*>(&answerSpy)};
    ASSERT_EQ(env->RegisterNatives(host, &native, 1), engine::JNI_OK);
    // Released at once, because the test ends by expecting no live local references at all.
    env->DeleteLocalRef(host);

    // Five names, five answers. The first and the last are accepted. A control character, an empty
    // name and one of 70 characters are refused, and a refusal in between does not stop the later
    // name from being taken.
    for (const std::string& name : {std::string("くま"), std::string("bad\x01name"), std::string(),
                                    std::string(70, 'k'), std::string("ika")})
        ASSERT_TRUE(signup(name, 20, 0));
    EXPECT_EQ(gAnswers, (std::vector<bool>{true, false, false, false, true}));
    // The player's name is the last one accepted, and the refused names left no entries behind.
    EXPECT_EQ(host_->board().playerName(), "ika");
    EXPECT_EQ(host_->board().count(0), 3) << "kuma, くま and ika";
    EXPECT_EQ(engine::JavaBridge::getInstance().liveLocalRefs(), 0);
}

TEST_F(DesktopHostActivity, SendRankingRecordsForTheSignedUpNameWithoutShowingTheBoard) {
    // Called before any sign-up, so there is no name to record the score for: the call is logged,
    // and the board stays empty and hidden.
    ASSERT_TRUE(callHost("sendRanking", "(II)V", 40, 0));
    EXPECT_TRUE(h_.logged("nobody has signed up"));
    EXPECT_EQ(host_->board().count(0), 0);
    EXPECT_EQ(h_.find("rankingOverlay"), nullptr);

    ASSERT_TRUE(signup("kuma", 10, 0));
    // Closes the board that the sign-up opened. Otherwise the check below would find that overlay
    // and blame sendRanking for it.
    tapScreen();
    ASSERT_TRUE(callHost("sendRanking", "(II)V", 70, 0));
    // The lower score comes second, so the 70 checked below shows that the best is kept and not
    // merely the latest.
    ASSERT_TRUE(callHost("sendRanking", "(II)V", 20, 0));
    h_.step(1);
    EXPECT_EQ(h_.find("rankingOverlay"), nullptr) << "sendRanking shows nothing";
    EXPECT_EQ(host_->board().standing(0, "kuma")->score, 70);

    ASSERT_TRUE(callHost("presentRanking", "()V"));
    h_.step(1);
    EXPECT_EQ(text("rankingOverlay/lbRankingTitle"), "Ranking");
    EXPECT_EQ(text("rankingOverlay/lbScore1"), "70");
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 1 of 1");
}

TEST_F(DesktopHostActivity, TheBackKeyClosesTheBoardEvenWhileTheGameIsPaused) {
    // Paused before the board is asked for, so the overlay has to appear, hear input and go away
    // without the game running.
    engine::Director::getInstance()->pause();
    ASSERT_TRUE(callHost("presentRanking", "()V"));
    h_.step(1);
    EXPECT_EQ(text("rankingOverlay/lbRankingEmpty"), "No scores yet");
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Not ranked yet");

    h_.keyPress(engine::KeyCode::Back);
    // The release belongs to the press that closes the board. If it were let through, the game
    // would act on a back key the player meant for the overlay.
    h_.keyRelease(engine::KeyCode::Back);
    h_.step(1);
    EXPECT_EQ(h_.find("rankingOverlay"), nullptr);
    EXPECT_EQ(spy_.backKeys, 0) << "the back key that closed the board reached the game";
    // With the board gone a release does reach the spy, although the game is still paused, so the
    // zero above was the overlay's doing.
    h_.keyRelease(engine::KeyCode::Back);
    EXPECT_EQ(spy_.backKeys, 1);

    // A second board in the same pause, closed by a tap this time, so both ways out are tried.
    ASSERT_TRUE(callHost("presentRanking", "()V"));
    h_.step(1);
    tapScreen();
    EXPECT_EQ(h_.find("rankingOverlay"), nullptr) << "a paused game must not keep the board up";
}

// ---- Opening pages ------------------------------------------------------------------------

TEST_F(DesktopHostActivity, AnythingButAnHttpOrHttpsAddressIsRefusedWithALogLine) {
    // These cover other schemes, a missing host, too few slashes, a scheme that merely begins with
    // http, and white space before or inside the address. The entries with --help check that text
    // looking like a program option does not get through either.
    const std::string refused[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com/",
        "mailto:kuma@example.com",
        "",
        "http://",
        "https:///etc/passwd",
        "http:/example.com",
        "httpx://example.com",
        " http://example.com",
        "http://exa mple.com",
        "https://example.com/\n--help",
        "--help http://example.com",
    };
    for (const std::string& url : refused) {
        // Cleared for each address, so the line logged for an earlier one cannot satisfy this
        // check.
        h_.clearLog();
        ASSERT_TRUE(callHost("openBrowser", "(Ljava/lang/String;)V", url));
        EXPECT_TRUE(h_.logged("refused")) << "no log line for '" << url << "'";
    }
    // GoogleTest evaluates the message only when the check fails, and then the list has at least
    // one entry, so front() is valid.
    EXPECT_TRUE(opened_.empty()) << "the opener was called for " << opened_.front().back();
}

// Waits (in real time: the child runs on its own) until the opener's exit is seen.
void waitForOpeners(HostActivity& host) {
    // Gives up after 1000 rounds of 10 ms, about ten seconds. It reports nothing itself, so the
    // caller has to check openersRunning() afterwards.
    for (int i = 0; i < 1000 && host.openersRunning() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The count falls only when the host looks for finished children, so waiting without
        // polling would run to the limit.
        host.pollOpeners();
    }
}

TEST_F(DesktopHostActivity, APageThatCannotOpenShowsThePlayerWhyAndOneThatOpensShowsNothing) {
    using Spawn = HostActivity::Spawn;
    // Replaces the program name and keeps the remaining arguments, so a real child process is
    // started through the host's own spawn code without opening a page.
    const auto runInstead = [](std::string program) {
        return [program](const std::vector<std::string>& argv) {
            std::vector<std::string> args = argv;
            args.front() = program;
            return HostActivity::spawnDetached(args);
        };
    };
    // An empty opener falls back to the fixture's default, which reports a start. The notice and
    // log fields hold fragments to search for, not whole messages.
    struct Case {
        const char* what;
        std::string url;
        HostActivity::Opener opener;
        const char* notice;  // nullptr: none
        const char* log;
    };
    // The cases follow the ways an attempt can end: refused before a start, not installed, not
    // startable, started but failing, and started with success. The programs false and true ignore
    // the address and exit with 1 and 0.
    const Case cases[] = {
        {"a link left empty", "", nullptr, "not set up in this build", "empty address"},
        {"a refused scheme", "ftp://example.com/", nullptr, "not a web address", "refused"},
        {"no opener installed", "https://example.com/",
         runInstead("no-such-opener-for-bellory-tests"), "(xdg-open) is installed",
         "is not installed"},
        {"an opener that cannot start", "https://example.com/",
         [](const std::vector<std::string>&) {
             return Spawn{false, EACCES};
         },
         "could not start", "could not start"},
        {"an opener that fails", "https://example.com/", runInstead("false"), "(xdg-open) failed",
         "exit status 1"},
        {"an opener that succeeds", "https://example.com/", runInstead("true"), nullptr,
         "opening https://example.com/"},
    };
    // Each case runs in both languages. The log text is expected to be the same in both, while the
    // notice shown to the player changes.
    for (const engine::LanguageType language :
         {engine::LanguageType::ENGLISH, engine::LanguageType::JAPANESE}) {
        engine::Application::setCurrentLanguage(language);
        const bool english = language == engine::LanguageType::ENGLISH;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (english ? "" : ", in Japanese"));
            // A notice from the previous case may still be on screen and would be taken for this
            // one's.
            if (engine::Node* old = h_.find("hostNotice")) old->removeFromParent();
            h_.clearLog();
            openWith_ = c.opener;
            ASSERT_TRUE(callHost("openBrowser", "(Ljava/lang/String;)V", c.url));
            // A program that starts and then fails is known to have failed only after it exits, so
            // the notice cannot be checked before the wait is over.
            waitForOpeners(*host_);
            ASSERT_EQ(host_->openersRunning(), 0u) << "the opener never finished";
            h_.step(1);
            EXPECT_TRUE(h_.logged(c.log)) << "no log line with '" << c.log << "'";
            auto* label = dynamic_cast<engine::Label*>(h_.find("hostNotice/lbHostNotice"));
            if (!c.notice) {
                // The label is dereferenced only in the failure message, which is built only when
                // the label is not null.
                EXPECT_EQ(label, nullptr) << "unexpected notice '" << label->getString() << "'";
                continue;
            }
            ASSERT_NE(label, nullptr) << "no notice";
            if (english) {
                EXPECT_NE(label->getString().find(c.notice), std::string::npos)
                    << "expected a notice with '" << c.notice << "', got '" << label->getString()
                    << "'";
            } else {
                // The Japanese wording is not spelled out here. It is enough that the English
                // fragment is gone and that the font has a glyph for every character.
                EXPECT_EQ(label->getString().find(c.notice), std::string::npos)
                    << "the notice is not in Japanese: " << label->getString();
                EXPECT_TRUE(label->findMissingGlyphs().empty()) << label->getString();
            }
        }
    }
}

TEST_F(DesktopHostActivity, WebAddressesReachTheOpenerAsOneArgument) {
    // Schemes in capitals or mixed case are accepted, and the address is passed on exactly as
    // given. The last one is full of characters a shell would act on.
    const std::string urls[] = {
        "http://example.com/",
        "HTTPS://Example.com/a?b=1&c=2#top",
        "hTtP://example.com/$(touch%20x);`id`|y'\"",
    };
    for (const std::string& url : urls) {
        ASSERT_TRUE(callHost("openBrowser", "(Ljava/lang/String;)V", url));
    }
    ASSERT_EQ(opened_.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Exactly two elements, the program and the whole address: an address split at a space, a
        // semicolon or a quote would give more.
        EXPECT_EQ(opened_[i], (std::vector<std::string>{"xdg-open", urls[i]}));
    }
}

TEST(DesktopHostOpener, StartsTheProgramFromAnArgumentVectorWithoutAShell) {
    std::string pattern = (fs::temp_directory_path() / "bellory-open-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // A shell would split this at ';' and run the substitutions.
    const fs::path odd = dir / "a;b $(touch c) `touch d`";
    const HostActivity::Spawn touch = HostActivity::spawnDetached({"touch", odd.string()});
    ASSERT_TRUE(touch.started);
    ASSERT_GT(touch.pid, 0);
    int status = -1;
    // This child was started without a HostActivity to poll for it, so the test has to wait for it
    // itself, both for its exit status and so that it does not remain as a zombie.
    ASSERT_EQ(waitpid(touch.pid, &status, 0), touch.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(fs::exists(odd)) << "the program did not run with the literal argument";
    EXPECT_FALSE(fs::exists(dir / "c"));
    EXPECT_FALSE(fs::exists(dir / "d"));
    const HostActivity::Spawn missing =
        HostActivity::spawnDetached({"no-such-program-for-bellory-tests"});
    // A program that cannot be found is reported by the spawn call itself, with the errno value,
    // and not as a child that starts and then exits with an error.
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT) << std::strerror(missing.error);
    // An empty argument list has no program to run and must come back as not started.
    EXPECT_FALSE(HostActivity::spawnDetached({}).started);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// ---- Sharing ------------------------------------------------------------------------------

TEST_F(DesktopHostActivity, TweetSavesTheMessageAndACopyOfTheImageWithANotice) {
    const std::string image = h_.dataDir() + BELLORY_SCREENSHOT_CLEAR_FILE;
    static const char kBytes[] = "\xFF\xD8\xFF\xE0 not really a picture \x00\x01";
    // The length is given explicitly because the constructor for plain C strings would stop at the
    // zero byte. Subtracting 1 leaves out the terminator that the compiler adds to the literal.
    const std::string pixels(kBytes, sizeof kBytes - 1);  // with its zero byte
    // The temporary stream is closed at the end of this statement, so the image is complete on
    // disk before the share copies it.
    std::ofstream(image, std::ios::binary) << pixels;
    const std::string message =
        "オキアミを12個取ってクリアしたクマ！ #BELLORY https://example.com/      ";

    ASSERT_TRUE(callHost("tweet", "(Ljava/lang/String;Ljava/lang/String;)V", message, image));
    h_.step(1);
    const std::string shared = h_.dataDir() + "shared/";
    // The whole message is compared, including its trailing spaces, so the text must be saved
    // untrimmed.
    EXPECT_EQ(readFile(shared + kStamp + ".txt"), message);
    EXPECT_EQ(readFile(shared + kStamp + ".jpg"), pixels);
    // rfind with position 0 can match only at the start, so this checks that the notice begins
    // with the folder's path.
    EXPECT_EQ(text("hostNotice/lbHostNotice").rfind("Saved to " + shared, 0), 0u)
        << text("hostNotice/lbHostNotice");

    // A second share in the same second keeps the first.
    ASSERT_TRUE(
        callHost("tweet", "(Ljava/lang/String;Ljava/lang/String;)V", std::string("again"), image));
    EXPECT_EQ(readFile(shared + kStamp + ".txt"), message);
    // The clock has not moved, so the name is already taken. The text and the image both get the
    // suffix -2 and stay recognisable as a pair.
    EXPECT_EQ(readFile(shared + kStamp + "-2.txt"), "again");
    EXPECT_EQ(readFile(shared + kStamp + "-2.jpg"), pixels);

    // The notice is timed, so it must disappear without a tap.
    h_.advance(2.5f);
    EXPECT_EQ(h_.find("hostNotice"), nullptr) << "the notice did not go away";
}

TEST_F(DesktopHostActivity, AShareWithoutItsImageIsLoggedAndTheMessageStillSaved) {
    const std::string shared = h_.dataDir() + "shared/";
    // The image path handed over, a fragment of the expected log line, and the file name the
    // message should be saved under.
    struct Case {
        std::string image;
        const char* log;
        const char* stem;
    };
    // All three shares fall in the same second, so the names count up: no suffix, then -2, then
    // -3. The last case passes the data folder itself, a path that exists but is not a file.
    const Case cases[] = {
        {"", "no image", kStamp},  // a failed capture leaves an empty path
        {h_.dataDir() + "gone.jpg", "missing", "20250102-030405-2"},
        {h_.dataDir(), "not a file", "20250102-030405-3"},
    };
    for (const Case& c : cases) {
        h_.clearLog();
        ASSERT_TRUE(callHost("tweet", "(Ljava/lang/String;Ljava/lang/String;)V",
                             std::string("get 3 Krill!"), c.image));
        EXPECT_TRUE(h_.logged(c.log)) << "no log line for image '" << c.image << "'";
        EXPECT_EQ(readFile(shared + c.stem + ".txt"), "get 3 Krill!") << c.image;
        // Without a usable image there must be no .jpg at all, not even an empty one.
        EXPECT_FALSE(fs::exists(shared + c.stem + ".jpg")) << c.image;
    }
}

// ---- Start-up -----------------------------------------------------------------------------

// Checks, when the game starts, that every host method can already be found.
class ProbeDelegate final : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        // Names and signatures as the game looks them up. A method registered with a different
        // signature would count as not found.
        const std::pair<const char*, const char*> methods[] = {
            {"signupAndSendRanking", "(Ljava/lang/String;II)V"},
            {"presentRanking", "()V"},
            {"sendRanking", "(II)V"},
            {"tweet", "(Ljava/lang/String;Ljava/lang/String;)V"},
            {"openBrowser", "(Ljava/lang/String;)V"},
        };
        for (const auto& [name, signature] : methods) {
            engine::JniMethodInfo info;
            if (engine::JniHelper::getStaticMethodInfo(info, kHost, name, signature)) {
                // A successful lookup leaves a class reference that has to be released, even
                // though the method is never called.
                info.env->DeleteLocalRef(info.classID);
                found.push_back(name);
            }
        }
        // An empty scene is enough to let the host run its frames after the check.
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    std::vector<std::string> found;
};

TEST(DesktopHostStartUp, RegistersTheHostMethodsBeforeTheGameStarts) {
    std::string pattern = (fs::temp_directory_path() / "bellory-start-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    desktop::DesktopOptions options;
    // Headless, so this test can run where there is no display, and limited to two frames so that
    // run() returns by itself.
    options.headless = true;
    options.frames = 2;
    options.dataDir = pattern;
    desktop::ScreenRegistry screens;
    ProbeDelegate game;
    {
        // The host lives in a block of its own, so its destructor has finished by the time the
        // test asks whether the class is still registered.
        desktop::DesktopHost host(options, screens, pattern);
        EXPECT_EQ(host.run(game), 0);
    }
    // The order is that of the probe's own list, so a missing method shows as a gap in the names.
    EXPECT_EQ(game.found, (std::vector<std::string>{"signupAndSendRanking", "presentRanking",
                                                    "sendRanking", "tweet", "openBrowser"}));
    // The bridge is a singleton that outlives any one host. Methods left in it would still be
    // found after the host they belong to is gone.
    EXPECT_FALSE(engine::JavaBridge::getInstance().hasClass(kHost))
        << "the methods outlived the host";
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

}  // namespace
