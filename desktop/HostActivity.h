// HostActivity: the desktop's stand-in for the host activity the game calls
// through the Java bridge. It registers five static methods on the bridge under
// the host-activity class path:
//
//   signupAndSendRanking (Ljava/lang/String;II)V  signs the name up, records the
//                                                 score on the board, shows the board;
//                                                 answers through the game's native
//                                                 kSignupAnswerNative (Z)V, when it
//                                                 registered one, whether it took the name
//   presentRanking       ()V                      shows board 0
//   sendRanking          (II)V                    records a score for the signed-up name
//   tweet                (Ljava/lang/String;Ljava/lang/String;)V
//                                                 saves the message and a copy of the
//                                                 image under <data>/shared/, with a notice
//   openBrowser          (Ljava/lang/String;)V    opens http/https addresses with the
//                                                 system opener (xdg-open); a link that
//                                                 cannot open shows the player a notice
//
// With an online ranking service set (Settings::rankingServer) every score still goes
// to the local board, and is also queued for the service (OnlineRanking: outbox,
// worker thread); the board shown is the service's, fetched off the main thread, or
// the local one marked offline when the service cannot be reached.
//
// Register after the bridge is set up (a harness resets it) and before the game's
// delegate starts; the methods are unregistered when the object goes. Main thread only.
#pragma once

#include "OnlineRanking.h"
#include "RankingBoard.h"
#include "RankingOverlay.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace desktop {

class HostActivity {
public:
    // What came of starting a program.
    struct Spawn {
        bool started = false;
        // Why it did not start, an errno value (ENOENT: not found on PATH).
        int error = 0;
        // The child, watched for its exit status by pollOpeners(); 0: nothing to watch.
        pid_t pid = 0;
    };
    // Starts argv[0] (searched on PATH) with argv, without waiting.
    using Opener = std::function<Spawn(const std::vector<std::string>& argv)>;
    // A name for saved shares, unique to the second ("20250101-093000").
    using Clock = std::function<std::string()>;

    struct Settings {
        // The host-activity class path the game looks methods up under.
        std::string classPath;
        // Default: spawnDetached.
        Opener opener;
        // Default: systemTimestamp.
        Clock clock;
        // Seconds a "Saved to …" notice stays up.
        float noticeSec = 2.0f;
        // Seconds a notice of a page that did not open stays up (it says what to do).
        float problemNoticeSec = 4.0f;
        // The online ranking service's base URL (http://HOST:PORT); empty: the local
        // board only. One that does not parse is logged and the local board used.
        std::string rankingServer;
        RankingClient::Timeouts rankingTimeouts;
    };

    static constexpr const char* kOpenerProgram = "xdg-open";
    // The native of the host-activity class the game registers to hear whether a
    // sign-up took its name: (Z)V, true when the board accepted it.
    static constexpr const char* kSignupAnswerNative = "signupAndSendRankingNativeCallback";
    static constexpr const char* kSharedFolder = "shared";
    // Share images larger than this are not copied.
    static constexpr std::uintmax_t kMaxImageBytes = 64u * 1024u * 1024u;

    explicit HostActivity(Settings settings);
    ~HostActivity();
    HostActivity(const HostActivity&) = delete;
    HostActivity& operator=(const HostActivity&) = delete;

    // Registers the five methods on engine::JavaBridge under settings.classPath.
    bool registerMethods();
    const std::string& classPath() const { return settings_.classPath; }

    // ---- the host methods (what the bridge handlers call) -------------------------------
    void signupAndSendRanking(const std::string& name, int score, int board);
    void presentRanking();
    void sendRanking(int score, int board);
    // The paths written (message always when it could be written, image when copied).
    struct SavedShare {
        std::string messagePath;
        std::string imagePath;
    };
    SavedShare tweet(const std::string& message, const std::string& imagePath);
    // True when the address was handed to the opener. When it was not, or the
    // opener later fails (see pollOpeners), the player sees a notice saying why.
    bool openBrowser(const std::string& url);
    // Collects openers that have finished; one that failed shows its notice. The
    // desktop loop calls it once per iteration; openBrowser and the destructor too.
    void pollOpeners();
    // Once per frame, dtSec the frame's time: hands over what the online ranking's
    // worker finished (a board to show) and runs its retries.
    void update(float dtSec);
    // Openers started and not yet seen to finish.
    std::size_t openersRunning() const { return openers_.size(); }

    // ---- pieces, public for tests --------------------------------------------------------
    // An http:// or https:// address (scheme in any case) with a host, and no
    // whitespace or control characters.
    static bool isWebAddress(std::string_view url);
    // posix_spawnp with argv (never a shell); stdin from /dev/null. Does not wait:
    // the caller reaps the child (waitpid on Spawn::pid).
    static Spawn spawnDetached(const std::vector<std::string>& argv);
    // Local time as "YYYYMMDD-HHMMSS".
    static std::string systemTimestamp();

    // The board, opened in the writable path on first use.
    RankingBoard& board();
    // The online ranking, null without a service.
    OnlineRanking* onlineRanking() const { return online_.get(); }

private:
    void showBoard(int board);
    // The local board's view of board for the player signed up on it.
    RankingView localView(int board);
    // Puts score on the online board's way, when there is one.
    void queueOnline(int board, int score, const std::string& name);
    // Calls the game's sign-up answer, if it registered one.
    void answerSignup(bool accepted);
    void showNotice(const std::string& text, float seconds);
    // Logs line (already formatted) and shows the player text for a page that did not open.
    void pageProblem(const std::string& line, const char* english, const char* japaneseText);

    struct Opening {
        pid_t pid;
        std::string url;
    };

    Settings settings_;
    std::vector<Opening> openers_;
    std::unique_ptr<RankingBoard> board_;
    std::unique_ptr<OnlineRanking> online_;
    // Tells a fetched board from one asked for later: only the last is shown.
    int boardRequest_ = 0;
    bool registered_ = false;
};

}  // namespace desktop
