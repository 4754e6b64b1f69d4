/*
 * Carries out what the game asks of its host: records scores and shows the ranking board, saves
 * shared messages with their image, and opens web pages. Calls arrive through the Java bridge,
 * whose handlers unpack loosely typed arguments and pass them to ordinary methods. A score goes to
 * the local board first and then, when an online service is configured, to its queue; a null
 * online_ is what switches the class to local-only behaviour. Two jobs finish later and depend on
 * the main loop: update() drives the online side, and pollOpeners() collects the child processes
 * started for pages. Problems with pages and the outcome of a share reach the player through one
 * on-screen notice, where a new one replaces the old.
 */
#include "HostActivity.h"

#include "RankingOverlay.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/JavaBridge.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <ranking/Rules.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// POSIX leaves it to the program to declare this. spawnDetached passes it on so that the child
// gets the game's own environment.
extern char** environ;

namespace desktop {

namespace {

namespace fs = std::filesystem;

// In bytes. isWebAddress refuses anything longer before looking at its contents.
constexpr std::size_t kMaxUrlLength = 8192;
constexpr const char* kNoticeName = "hostNotice";
// One step above the ranking overlay, so that under a common parent the notice is drawn over an
// open board.
constexpr int kNoticeZOrder = RankingOverlay::kZOrder + 1;

// Asked anew for each notice, so a change of language shows from the next one on.
bool japanese() {
    return engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// Text safe for one log line: control characters shown as \xNN.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xE3 is negative and would pass the test
        // below as a control character. As unsigned it is 227 and is copied unchanged, which keeps
        // Japanese text readable in the log.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High half first, then low: a newline, 0x0A, becomes \x0a.
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// A missing argument, or one of another type, reads as an empty string, so the handlers need no
// checks of their own.
std::string textArg(const std::vector<engine::JValue>& args, std::size_t i) {
    if (i < args.size()) {
        if (const auto* s = std::get_if<std::string>(&args[i])) return *s;
    }
    return {};  // a null Java string
}

// As textArg, with 0 for an argument that is missing or not a jint.
int intArg(const std::vector<engine::JValue>& args, std::size_t i) {
    if (i < args.size()) {
        if (const auto* v = std::get_if<engine::jint>(&args[i])) return *v;
    }
    return 0;
}

// Only letters, digits, '-' and '_' go into a file name of ours.
std::string safeStem(const std::string& stamp) {
    // The stamp can come from a clock supplied in the settings, so it may hold anything.
    // "20250101-093000" passes unchanged, "../a b" becomes "ab", and a stamp with nothing usable
    // falls back to "share".
    std::string out;
    for (const char c : stamp) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
    }
    return out.empty() ? std::string("share") : out;
}

// The image's extension when it is a plain one ("png"), else "jpg".
std::string imageExtension(const std::string& imagePath) {
    // extension() keeps the dot, which is dropped next. "photo.PNG" gives "png"; a name without an
    // extension, or one ending in a bare dot, gives "jpg".
    std::string ext = fs::path(imagePath).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The limit and the letters-and-digits test below keep odd text from the source path out of
    // the new file's name.
    if (ext.empty() || ext.size() > 5) return "jpg";
    for (char& c : ext) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return "jpg";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// Replaces what out held and takes the file into memory whole, so the caller checks the size
// beforehand, as tweet does with kMaxImageBytes.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

HostActivity::HostActivity(Settings settings) : settings_(std::move(settings)) {
    // With the defaults filled in here, the other methods call opener and clock without testing
    // them.
    if (!settings_.opener) settings_.opener = spawnDetached;
    if (!settings_.clock) settings_.clock = systemTimestamp;
    if (settings_.rankingServer.empty()) return;
    // An address that does not parse leaves online_ null, the same state as having no address, so
    // the later methods have one case to test.
    if (const auto url = RankingClient::parseUrl(settings_.rankingServer)) {
        OnlineRanking::Settings online;
        online.server = *url;
        online.dataDir = engine::FileUtils::getInstance().getWritablePath();
        online.timeouts = settings_.rankingTimeouts;
        online_ = std::make_unique<OnlineRanking>(std::move(online));
    } else {
        engine::log(
            "Ranking: '%s' is not a ranking service address (http://HOST:PORT); "
            "using this computer's board only",
            printable(settings_.rankingServer).c_str());
    }
}

HostActivity::~HostActivity() {
    online_.reset();  // stops its worker before anything it reports to goes
    // The bridge's handlers hold this object's address; left registered, they would call into a
    // destroyed object.
    if (registered_) engine::JavaBridge::getInstance().unregisterClass(settings_.classPath);
    // No notices now: the director is gone. Openers still running are left to finish.
    for (const Opening& o : openers_) {
        int status = 0;
        // WNOHANG keeps shutdown from waiting on a browser opener: a finished child is reaped, a
        // running one is passed over.
        waitpid(o.pid, &status, WNOHANG);
    }
}

bool HostActivity::registerMethods() {
    engine::JavaBridge& bridge = engine::JavaBridge::getInstance();
    const std::string& cls = settings_.classPath;
    using Args = std::vector<engine::JValue>;
    // The && chain stops at the first registration that fails, and the methods after it are then
    // not registered. Argument positions in the handlers follow the Java signatures beside them:
    // "(Ljava/lang/String;II)V" is text at 0 and ints at 1 and 2.
    const bool ok =
        bridge.registerStaticMethod(cls, "signupAndSendRanking", "(Ljava/lang/String;II)V",
                                    [this](const Args& a) {
                                        signupAndSendRanking(textArg(a, 0), intArg(a, 1),
                                                             intArg(a, 2));
                                        return engine::JValue{};
                                    }) &&
        bridge.registerStaticMethod(cls, "presentRanking", "()V",
                                    [this](const Args&) {
                                        presentRanking();
                                        return engine::JValue{};
                                    }) &&
        bridge.registerStaticMethod(cls, "sendRanking", "(II)V",
                                    [this](const Args& a) {
                                        sendRanking(intArg(a, 0), intArg(a, 1));
                                        return engine::JValue{};
                                    }) &&
        bridge.registerStaticMethod(cls, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V",
                                    [this](const Args& a) {
                                        tweet(textArg(a, 0), textArg(a, 1));
                                        return engine::JValue{};
                                    }) &&
        bridge.registerStaticMethod(cls, "openBrowser", "(Ljava/lang/String;)V",
                                    [this](const Args& a) {
                                        openBrowser(textArg(a, 0));
                                        return engine::JValue{};
                                    });
    registered_ = true;  // even partly: the destructor must take back what was registered
    if (!ok) engine::log("Host: could not register every host method on '%s'", cls.c_str());
    return ok;
}

RankingBoard& HostActivity::board() {
    if (!board_) {
        // The writable path is joined to the name without a separator, so it has to end in one.
        board_ = std::make_unique<RankingBoard>(engine::FileUtils::getInstance().getWritablePath() +
                                                RankingBoard::kFileName);
    }
    return *board_;
}

// ---- Ranking ------------------------------------------------------------------------------

void HostActivity::signupAndSendRanking(const std::string& name, int score, int board) {
    // The int parameter board hides the method of the same name; this-> reaches the method.
    RankingBoard& b = this->board();
    // A name the board refuses is logged by it; the board is shown all the same, as a
    // ranking screen would be.
    const bool signedUp = b.setPlayerName(name);
    if (signedUp) {
        const RankingBoard::Submit result = b.submit(board, name, score);
        // A score that does not beat the local best is queued as well; just a refused one is held
        // back from the service.
        if (result != RankingBoard::Submit::Refused) {
            engine::log("Ranking: '%s' sent %d to board %d (%s)", printable(name).c_str(), score,
                        board, result == RankingBoard::Submit::NewBest ? "new best" : "best kept");
            // The service signs the name up with the first score it is sent.
            queueOnline(board, score, name);
        }
    }
    // The answer concerns the name alone: it is true even when the board took the name and then
    // refused the score. It is sent before the board goes up.
    answerSignup(signedUp);
    showBoard(board);
}

void HostActivity::answerSignup(bool accepted) {
    engine::JavaBridge& bridge = engine::JavaBridge::getInstance();
    // The bridge's list is searched first, so the native is called only when the game registered
    // it under this class path. Returning right after the call also means the list is not walked
    // further once game code has run.
    for (const engine::JavaNativeRecord& native : bridge.registeredNatives()) {
        if (native.classPath == settings_.classPath && native.name == kSignupAnswerNative) {
            bridge.callNative(settings_.classPath, kSignupAnswerNative,
                              accepted ? engine::JNI_TRUE : engine::JNI_FALSE);
            return;
        }
    }
    // A caller that registered no answer does not wait for one.
}

void HostActivity::presentRanking() { showBoard(0); }

void HostActivity::sendRanking(int score, int board) {
    RankingBoard& b = this->board();
    const std::string player = b.playerName();
    // An empty player name is how the board shows that nobody has signed up; there would be no one
    // to record the score for.
    if (player.empty()) {
        engine::log("Ranking: nobody has signed up yet; score %d for board %d not recorded", score,
                    board);
        return;
    }
    if (b.submit(board, player, score) != RankingBoard::Submit::Refused) {
        queueOnline(board, score, player);
    }
}

void HostActivity::queueOnline(int board, int score, const std::string& name) {
    if (!online_) return;
    // The online range is checked separately from the local board, which has already taken the
    // score by now. A score of -5, for example, stays local and never enters the queue.
    if (!ranking::isValidScore(score)) {
        engine::log(
            "Ranking: score %d is outside what the online board takes (0..%lld); kept "
            "on this computer only",
            score, static_cast<long long>(ranking::kMaxScore));
        return;
    }
    online_->queue(board, score, name);
}

RankingView HostActivity::localView(int board) {
    RankingBoard& b = this->board();
    RankingView view;
    view.board = board;
    // The ten best entries. The player's own standing is looked up separately by name, so it does
    // not depend on being among them.
    view.top = b.top(board, 10);
    view.playerName = b.playerName();
    view.player = b.standing(board, view.playerName);
    return view;
}

void HostActivity::showBoard(int board) {
    if (!online_) {
        RankingOverlay::show(localView(board));
        return;
    }
    // The fetch takes time, so a placeholder goes up at once and is replaced when the result
    // arrives.
    RankingView loading;
    loading.board = board;
    loading.source = RankingSource::Loading;
    RankingOverlay* shown = RankingOverlay::show(loading);
    // The number is stored both in boardRequest_ and as the overlay's tag, which lets the callback
    // recognise the very overlay it was started for.
    const int request = ++boardRequest_;
    if (shown) shown->setTag(request);
    online_->fetchBoard(board, [this, board, request](const OnlineRanking::Board& found) {
        // Closed by the player, or replaced by a later call: nothing to fill in.
        RankingOverlay* up = RankingOverlay::current();
        // Say board 0 is requested as number 4 and board 1 as number 5 before the first answer
        // comes. Answer 4 then finds tag 5 on the overlay and is dropped; answer 5 matches both
        // numbers and is shown.
        if (!up || up->getTag() != request || request != boardRequest_) return;
        RankingView view;
        if (found.online) {
            view.board = board;
            view.source = RankingSource::Online;
            view.top = found.top;
            view.playerName = found.playerName;
            view.player = found.player;
        } else {
            // Built now and not when the request was made, so scores recorded in the meantime are
            // included. The source must be set after this assignment, which overwrites the whole
            // view.
            view = localView(board);
            view.source = RankingSource::Offline;
        }
        RankingOverlay::show(view);
    });
}

void HostActivity::update(float dtSec) {
    if (online_) online_->update(dtSec);
}

// ---- Sharing ------------------------------------------------------------------------------

HostActivity::SavedShare HostActivity::tweet(const std::string& message,
                                             const std::string& imagePath) {
    SavedShare saved;
    const std::string dir =
        engine::FileUtils::getInstance().getWritablePath() + kSharedFolder + "/";
    std::error_code ec;
    // The error_code form does not throw. A folder that could not be made shows up below as a
    // message that could not be written.
    fs::create_directories(dir, ec);

    const std::string ext = imageExtension(imagePath);
    const std::string stamp = safeStem(settings_.clock());
    // Two shares within a second keep both.
    std::string stem = stamp;
    // Message and image share one stem, so both names must be free. If 20250101-093000.txt exists,
    // 20250101-093000-2 is tried next, then -3. If the check itself fails, exists() returns false
    // and the loop ends.
    for (int n = 2; fs::exists(dir + stem + ".txt", ec) || fs::exists(dir + stem + "." + ext, ec);
         ++n) {
        stem = stamp + "-" + std::to_string(n);
    }

    engine::FileUtils& files = engine::FileUtils::getInstance();
    if (files.writeStringToFile(message, dir + stem + ".txt")) {
        saved.messagePath = dir + stem + ".txt";
    } else {
        engine::log("Share: could not save the message in '%s'", dir.c_str());
    }

    // The image is handled apart from the message: whatever goes wrong with it, the message file
    // stays. The tests run from cheapest to dearest, and the size is known before anything is read
    // into memory.
    if (imagePath.empty()) {
        engine::log("Share: no image came with the message (empty path); saved the message only");
    } else if (!fs::is_regular_file(imagePath, ec)) {
        engine::log("Share: image '%s' is missing or not a file; saved the message only",
                    printable(imagePath).c_str());
    } else if (fs::file_size(imagePath, ec) > kMaxImageBytes) {
        // Also reached when the size cannot be read: file_size then returns the largest uintmax_t
        // value, which is above the limit.
        engine::log("Share: image '%s' is larger than %ju bytes; not copied",
                    printable(imagePath).c_str(), kMaxImageBytes);
    } else {
        std::vector<std::uint8_t> bytes;
        const std::string target = dir + stem + "." + ext;
        // The copy is written only after a successful read, and the path is reported only when
        // both steps worked.
        if (readWholeFile(imagePath, bytes) && files.writeDataToFile(bytes, target)) {
            saved.imagePath = target;
        } else {
            engine::log("Share: could not copy image '%s'", printable(imagePath).c_str());
        }
    }

    if (saved.messagePath.empty()) {
        showNotice(japanese() ? "保存できませんでした（ログを参照）"
                              : "Could not save the share (see the log)",
                   settings_.noticeSec);
    } else {
        // Names what was really written: "20250101-093000.txt, 20250101-093000.png" with an image,
        // the first alone without.
        std::string names = stem + ".txt";
        if (!saved.imagePath.empty()) names += ", " + stem + "." + ext;
        showNotice((japanese() ? "保存しました: " : "Saved to ") + dir + "\n" + names,
                   settings_.noticeSec);
        engine::log("Share: saved %s in %s", names.c_str(), dir.c_str());
    }
    return saved;
}

void HostActivity::showNotice(const std::string& text, float seconds) {
    engine::Node* root = hostOverlayRoot();
    // Notices share one name and one place on the screen, so the old one is taken down first;
    // otherwise their texts would overlap.
    if (engine::Node* old = root->getChildByName(kNoticeName)) old->removeFromParent();

    engine::Node* notice = engine::Node::create();
    notice->setName(kNoticeName);
    engine::Label* label = engine::Label::createWithTTF(
        text, "fonts/JKG-M_3.ttf", 22, engine::Size(600, 0), engine::TextHAlignment::CENTER);
    label->setName("lbHostNotice");
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(engine::Vec2(320, 90));
    // Half the strip's height: half the text plus a margin of 12. Text 44 high gives 34, so the
    // strip runs from y 56 to 124 around the label's centre at 90.
    const float half = label->getContentSize().height / 2 + 12;
    engine::DrawNode* strip = engine::DrawNode::create();
    strip->drawSolidRect(engine::Vec2(0, 90 - half), engine::Vec2(640, 90 + half),
                         engine::Color4F(0, 0, 0, 0.75f));
    // The strip is added before the label so that it lies behind the text.
    notice->addChild(strip);
    notice->addChild(label);
    // The notice takes itself down: it stays for the given seconds, fades for another quarter
    // second, then leaves its parent.
    notice->runAction(engine::Sequence::create(engine::DelayTime::create(seconds),
                                               engine::FadeOut::create(0.25f),
                                               engine::RemoveSelf::create()));
    root->addChild(notice, kNoticeZOrder);
}

// ---- Opening pages ------------------------------------------------------------------------

bool HostActivity::isWebAddress(std::string_view url) {
    if (url.size() > kMaxUrlLength) return false;
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    std::string_view rest;
    if (startsWithNoCase("http://")) {
        rest = url.substr(7);
    } else if (startsWithNoCase("https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/') return false;  // no host
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // Unlike printable, this counts the space (0x20) as well. Bytes above 0x7F pass.
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool HostActivity::openBrowser(const std::string& url) {
    // Failures of earlier pages are reported first, so a notice about the present address is the
    // one left on screen.
    pollOpeners();
    if (url.empty()) {
        // The game's link settings may be left empty in a build (cmake/GameSettings.cmake).
        pageProblem(
            "Browser: refused to open an empty address (the link is not set up in "
            "this build)",
            "This link is not set up in this build.",
            "このリンクはこのビルドでは設定されていません。");
        return false;
    }
    if (!isWebAddress(url)) {
        // The address failed the check and may hold control characters, hence printable. The
        // messages further down use it as it is, since isWebAddress has ruled those out.
        pageProblem("Browser: refused to open '" + printable(url) +
                        "': only http:// and https:// addresses open",
                    "Could not open the page: the link is not a web address.",
                    "ページを開けませんでした: Web のアドレスではありません。");
        return false;
    }
    // The address is an argument of its own, so no quoting is needed, and as it begins with http
    // the opener cannot take it for an option.
    const Spawn spawn = settings_.opener({kOpenerProgram, url});
    // A missing program is told apart from other start failures because the player can cure it by
    // installing a package.
    if (!spawn.started && spawn.error == ENOENT) {
        pageProblem(std::string("Browser: cannot open '") + url + "': " + kOpenerProgram +
                        " is not installed (it comes with xdg-utils)",
                    "Could not open the page: no web browser opener (xdg-open) is installed. "
                    "Installing xdg-utils fixes this.",
                    "ページを開けませんでした: ブラウザを開くツール (xdg-open) がありません。"
                    "xdg-utils を入れると開けます。");
        return false;
    }
    if (!spawn.started) {
        // An opener may report failure without an errno; EINVAL then stands in, as strerror(0)
        // would describe a success.
        pageProblem(std::string("Browser: could not start ") + kOpenerProgram + " for '" + url +
                        "': " + std::strerror(spawn.error ? spawn.error : EINVAL),
                    "Could not open the page: the web browser opener (xdg-open) could not "
                    "start.",
                    "ページを開けませんでした: ブラウザを開くツール (xdg-open) を起動できません"
                    "でした。");
        return false;
    }
    // A pid of 0 must stay out of the list: waitpid(0, ...) would wait for any child in the
    // process group.
    if (spawn.pid > 0) openers_.push_back({spawn.pid, url});
    engine::log("Browser: opening %s", url.c_str());
    return true;
}

void HostActivity::pollOpeners() {
    // Collected first, reported after: a notice must not run while the list is walked.
    std::vector<std::pair<Opening, int>> failed;
    // The test reaps as it goes: once waitpid has returned a child's pid, that child cannot be
    // waited for again, so its entry must leave the list in the same step.
    std::erase_if(openers_, [&](const Opening& o) {
        int status = 0;
        const pid_t r = waitpid(o.pid, &status, WNOHANG);
        if (r == 0) return false;  // still running
        // status has a meaning only when r is the child's pid. If waitpid fails with -1, the entry
        // is dropped without a notice.
        if (r == o.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            failed.emplace_back(o, status);
        }
        return true;  // finished, or no longer ours to wait for
    });
    // Each failure gets its log line, but with several at once the last one's notice is what
    // remains on screen.
    for (const auto& [o, status] : failed) {
        // WEXITSTATUS applies only to a child that exited by itself; otherwise the signal that
        // ended it is named, as in "signal 9".
        const std::string how = WIFEXITED(status)
                                    ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status));
        pageProblem(std::string("Browser: ") + kOpenerProgram + " could not open '" + o.url +
                        "' (" + how + ")",
                    "Could not open the page: the web browser opener (xdg-open) failed. "
                    "Check that a default web browser is set.",
                    "ページを開けませんでした: ブラウザを開くツール (xdg-open) が失敗しました。"
                    "既定のブラウザを設定してください。");
    }
}

void HostActivity::pageProblem(const std::string& line, const char* english,
                               const char* japaneseText) {
    // The line goes in as an argument, not as the format: an address with "%20" in it would
    // otherwise be read as a conversion.
    engine::log("%s", line.c_str());
    showNotice(japanese() ? japaneseText : english, settings_.problemNoticeSec);
}

HostActivity::Spawn HostActivity::spawnDetached(const std::vector<std::string>& argv) {
    Spawn result;
    // posix_spawnp needs a program name in args[0]; without one this returns EINVAL in the same
    // form as a failed start.
    if (argv.empty() || argv.front().empty()) {
        result.error = EINVAL;
        return result;
    }
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which outlive the call. The cast is there because
    // posix_spawnp takes char* const[]; the list must end in a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the terminal the game was started from.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // The error number is the return value, not errno, so rc goes straight into result.error,
    // where openBrowser looks for ENOENT. POSIX also lets a failed exec appear as a child exiting
    // with 127; pollOpeners then reports it.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Released before rc is looked at, so both outcomes free it.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

std::string HostActivity::systemTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Local time can repeat an hour when clocks are set back; the numbering in tweet keeps such
    // names apart too.
    localtime_r(&now, &local);
    char text[32];
    // The format gives 15 characters for a four-digit year, which with the final null fits well
    // within the 32.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace desktop
