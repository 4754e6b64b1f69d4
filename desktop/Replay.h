// Replay: a run written down so it can be played again frame for frame, and the
// recorder and player that write and read it (--record FILE, --replay FILE).
//
// A recording is a small UTF-8 text file (docs/replays.md): a header with what
// decides how the run goes (the build's version, the random seed, the clock the
// game reads, the language, the run options, the settings store it starts
// from), then every input event the router applied with its frame, the state
// hash every kCheckpointFrames frames, and an end line with the last frame and
// its hash. The player applies the same events at the same frames and compares
// the hashes; the first that differs stops the replay.
//
//   ReplayRecorder rec;                          // recording
//   rec.open(path, makeReplayHeader(...), why);
//   rec.attach(router, stateHash);               // observes the router
//   ... frames; the host calls rec.inputDone() after each input step ...
//   rec.finish(framesRun);
//
//   ReplayLoad load = loadRecording(path, BELLORY_VERSION);   // playing back
//   ReplayPlayer player(std::move(*load.recording), stateHash);
//   player.attach(router, hooks);                // feeds the router at each frame
//   ... player.frames() frames ...
//   player.finish(framesRun);                    // false: it diverged
//
// The engine only: the state hash is handed in (the executable links the game).
#pragma once

#include "AppLifecycle.h"
#include "DesktopOptions.h"
#include "InputEvent.h"

#include <engine/platform/UserDefault.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class InputRouter;

// ---- the file ------------------------------------------------------------------------

inline constexpr const char* kReplayMagic = "bellory-replay";
inline constexpr int kReplayFormat = 1;
// A checkpoint line every this many frames (one second of game time).
inline constexpr std::uint64_t kCheckpointFrames = 60;
inline constexpr std::uint64_t kFramesPerSecond = 60;

struct ReplayHeader {
    std::string version;                // BELLORY_VERSION of the build that recorded
    std::optional<std::uint32_t> seed;  // --seed; none: the generator's unseeded start
    // Seconds since the epoch when the run started: the game's clock during a
    // recorded or replayed run is this plus the frames run (replayClock).
    std::int64_t clock = 0;
    std::string language;                           // the code, "en", "ja", ...
    std::string scene;                              // --scene; empty: the game's own first screen
    std::string manta;                              // --manta; empty: none given
    std::optional<int> controlType;                 // --control; none: the game's own
    std::vector<engine::UserDefault::Entry> store;  // the settings at the start
    bool operator==(const ReplayHeader&) const = default;
};

enum class ReplayItemKind { Input, Background, Foreground };

// One thing that happened at a frame.
struct ReplayItem {
    std::uint64_t frame = 0;
    // Applied between frame-1 and frame (the window lost focus): before the
    // checkpoint taken at the start of frame; otherwise in frame's input step.
    bool between = false;
    ReplayItemKind kind = ReplayItemKind::Input;
    InputEvent event;  // for Input
    bool operator==(const ReplayItem&) const = default;
};

// The state hash after `frame` frames (taken at the start of the next one).
struct ReplayCheckpoint {
    std::uint64_t frame = 0;
    std::uint64_t hash = 0;
    bool operator==(const ReplayCheckpoint&) const = default;
};

struct Recording {
    ReplayHeader header;
    std::vector<ReplayItem> items;              // in the order they happened
    std::vector<ReplayCheckpoint> checkpoints;  // by frame
    // The end line; none when the recording stopped short (the game crashed).
    std::optional<ReplayCheckpoint> end;
    // Frames a replay runs: the end line's, else the last frame anything names.
    std::uint64_t frames() const;
};

// What loading gave: a recording, or why not in one line ("line 12: ...").
struct ReplayLoad {
    std::optional<Recording> recording;
    std::string error;
    // Set when the file is sound but was made by another build or format.
    bool otherVersion = false;
};

// Reads a recording. expectedVersion: this build's BELLORY_VERSION; a file of
// another version or format is refused (otherVersion) before its body is read.
ReplayLoad parseRecording(std::istream& in, const std::string& expectedVersion);
ReplayLoad loadRecording(const std::string& path, const std::string& expectedVersion);

// The header and one line of the body, as written (without the newline).
std::string formatHeader(const ReplayHeader& header);
std::string formatItem(const ReplayItem& item);
// An event in the file's words: "command Up keyboard press", "touch-began 3 0x1.4p+8 0x1p+9".
std::string formatEvent(const InputEvent& event);

// The header of a run about to start: the options, this build's version, the
// language now set, the settings store as it is now.
ReplayHeader makeReplayHeader(const DesktopOptions& options, const std::string& version,
                              std::int64_t clock);
// A replay's options: the recording's seed, language, screen, manta and controls
// over the command line's, and its frame count.
void applyReplayOptions(const Recording& recording, DesktopOptions& options);
// Writes the snapshot into a store (a fresh one: keys it does not name are kept).
void restoreStore(engine::UserDefault& store,
                  const std::vector<engine::UserDefault::Entry>& entries);

// The game's clock during a recorded or replayed run: whole seconds from the
// header's clock, counted in frames so a replay reads what the recording read.
std::int64_t replayClock(std::int64_t startSec, std::uint64_t framesRun);

// ---- recording ------------------------------------------------------------------------

class ReplayRecorder {
public:
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Creates (or empties) the file and writes the header; false with why.
    bool open(const std::string& path, const ReplayHeader& header, std::string& error);
    // Observes the router's events and frame starts (the checkpoints' hashes
    // come from stateHash). Replaces the router's observers.
    void attach(InputRouter& router, std::function<std::uint64_t()> stateHash);
    // The frame's input step is over: what is applied from now to the next
    // frame's start happens between frames. Call after each pumpFrame().
    void inputDone();
    // The app went to the background or came back (between frames).
    void lifecycle(LifecycleSignal signal);
    // After the last frame: the end line (the hash now), and the file is closed.
    void finish(std::uint64_t framesRun);
    // The run never started: the file goes.
    void discard();
    bool isOpen() const { return file_ != nullptr; }

private:
    void detach();
    void observe(std::uint64_t routerFrame, const InputEvent& event);
    void frameStarted(std::uint64_t frame);
    void writeLine(const std::string& line);
    void fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string path_;
    InputRouter* router_ = nullptr;
    std::function<std::uint64_t()> stateHash_;
    // Before the first frame nothing is inside a frame yet.
    bool between_ = true;
};

// ---- playing back ---------------------------------------------------------------------

class ReplayPlayer {
public:
    struct Hooks {
        // A recorded background or foreground: the delegate's hook, nothing else
        // (the recording holds the input those caused).
        std::function<void(LifecycleSignal)> lifecycle;
        // The replay diverged: end the run after this frame.
        std::function<void()> stop;
    };

    ReplayPlayer(Recording recording, std::function<std::uint64_t()> stateHash);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Feeds the router at each frame's start (replaces its frame observer).
    void attach(InputRouter& router, Hooks hooks);
    std::uint64_t frames() const { return recording_.frames(); }
    const Recording& recording() const { return recording_; }

    // After the run: checks what is due at framesRun (the end line). False when
    // the replay diverged, now or earlier.
    bool finish(std::uint64_t framesRun);
    bool diverged() const { return !divergence_.empty(); }
    // "replay: diverged at frame 1234: state ... but the recording has ... (last input: ...)"
    const std::string& divergence() const { return divergence_; }
    // "replay: ok frames=N checkpoints=K hash=HEX" after a good finish.
    std::string report() const;
    std::size_t checkpointsPassed() const { return checked_; }

private:
    void frameStarted(std::uint64_t frame);
    void apply(const ReplayItem& item);
    // Compares the hash now with the recording's after `frame` frames.
    bool check(std::uint64_t frame, std::uint64_t recorded);

    Recording recording_;
    std::function<std::uint64_t()> stateHash_;
    InputRouter* router_ = nullptr;
    Hooks hooks_;
    std::size_t nextItem_ = 0;
    std::size_t nextCheckpoint_ = 0;
    std::size_t checked_ = 0;
    std::uint64_t framesRun_ = 0;
    std::uint64_t lastHash_ = 0;
    const ReplayItem* lastApplied_ = nullptr;
    std::string divergence_;
};

}  // namespace desktop
