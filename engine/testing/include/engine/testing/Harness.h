// Harness: drives the engine and the game headless, frame by frame, for tests
// and acceptance checks. It owns a fresh data directory, silences audio,
// records the calls that reach the Java host and keeps every log line.
// Construction and destruction both reset the process-wide state
// (engine::resetAll), so harnesses made one after another in one process each
// start as a fresh process would. One harness at a time.
//
//   engine::testing::Harness h;           // defaults: source Resources/, temp data dir, "en"
//   h.launch(app);                        // the delegate's start-up hooks
//   h.step(30);                           // 30 frames of 1/60 s
//   h.tap("btnStart");
#pragma once

#include <engine/base/Types.h>
#include <engine/event/Event.h>
#include <engine/scene/Scene.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Application;
struct AudioState;
}  // namespace engine

namespace engine::testing {

struct HarnessOptions {
    // Asset root; empty: the source tree's Resources/.
    std::string resourcesDir;
    // Writable path; empty: a fresh temporary directory, removed afterwards.
    std::string dataDir;
    // "en" or "ja".
    std::string language = "en";
    // Extra search paths below the resource root, in lookup order.
    std::vector<std::string> searchPaths;
};

// A call that reached a method registered with the Java bridge.
struct JavaCallRecord {
    std::string className;
    std::string method;
    std::string signature;
    // Arguments rendered as text: strings as they are, numbers in decimal, booleans 0/1.
    std::vector<std::string> args;
};

class Harness {
public:
    static constexpr float kFrameSec = 1.0f / 60.0f;

    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Runs initGLContextAttrs and applicationDidFinishLaunching; returns the latter's result.
    bool launch(Application& delegate);

    // n frames of 1/60 s.
    void step(int frames = 1);
    // Frames until at least `seconds` of game time have passed.
    void advance(float seconds);
    // Frames until predicate holds (asked before each frame, and after the last);
    // false when it still does not after maxSeconds of game time.
    bool stepUntil(std::function<bool()> predicate, float maxSeconds);
    // Game time stepped so far, in seconds.
    double elapsed() const { return elapsed_; }

    Scene* runningScene() const;
    // The running scene's first child layer of type T (SC_Title…), or null.
    template <class T>
    T* screen() const {
        Scene* scene = runningScene();
        if (!scene) return nullptr;
        for (Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }
    // Steps until the screen is T, at most maxSeconds of game time; true when it
    // came. eachFrame, when given, runs before every frame stepped while waiting.
    template <class T>
    bool waitForScreen(float maxSeconds, const std::function<void()>& eachFrame = {}) {
        return stepUntil(
            [&] {
                if (screen<T>()) return true;
                if (eachFrame) eachFrame();
                return false;
            },
            maxSeconds);
    }
    // Node by name path ("spHeader/btnSkip"): each name is searched breadth-first
    // below the previous match, starting at the running scene, then the overlay.
    Node* find(const std::string& path) const;

    // Touch began + ended at the node's centre. False (and a log line) when the
    // node does not exist.
    bool tap(const std::string& path);
    bool tap(Node* node);
    // p in design units.
    void touchBegin(const Vec2& p);
    void touchMove(const Vec2& p);
    void touchEnd(const Vec2& p);
    void touchCancel(const Vec2& p);

    void keyPress(KeyCode key);
    void keyRelease(KeyCode key);
    // Text to the focused text field; backspace as "\b" is a delete.
    void typeText(const std::string& utf8);

    const AudioState& audio() const;
    // How often the effect file (as the game named it) was started, counted over
    // the effect records the audio state keeps (the newest 1024).
    int effectCount(const std::string& name) const;
    std::vector<JavaCallRecord> javaCalls() const;
    // The calls of one host method, in order.
    std::vector<JavaCallRecord> javaCallsTo(const std::string& method) const;
    const std::vector<std::string>& logLines() const { return logLines_; }
    // True when a log line contains the text.
    bool logged(const std::string& text) const;
    void clearLog() { logLines_.clear(); }

    // Draws the running scene and the overlay now, offscreen at 640 x 960, and
    // writes a PNG to path (a full path). False (and a log line) on failure.
    bool capture(const std::string& path) const;

    const std::string& dataDir() const { return dataDir_; }
    const std::string& resourcesDir() const { return resourcesDir_; }

private:
    HarnessOptions options_;
    std::string resourcesDir_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    int logSink_ = 0;
    std::vector<std::string> logLines_;
    double elapsed_ = 0.0;
    int nextTouchId_ = 1;
    Vec2 lastTouch_;
    void* activeTouch_ = nullptr;
};

}  // namespace engine::testing
