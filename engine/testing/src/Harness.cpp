/*
 * Runs the engine inside a test and reads back what it did. The constructor resets shared engine
 * state and points files, language and audio at test settings; frames then run only when a step
 * method asks, each with the same fixed time. Touches, keys and text go through the dispatcher and
 * text input that the engine itself uses, with one touch held at a time between begin and end. Log
 * lines, audio state and Java bridge calls are kept as records that a test can query afterwards.
 */
#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/Reset.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/TextInput.h>
#include <engine/event/Touch.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Audio.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/JavaBridge.h>
#include <engine/platform/Language.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace engine::testing {

namespace {

// mkdtemp overwrites the X characters in place, so pattern holds the real path afterwards. On
// failure the result is empty, which the constructor and destructor both check for.
std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bellory-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)) {
    resetAll();
    // The sink captures this, so the harness must stay at one address until the destructor removes
    // the sink.
    logSink_ = addLogSink([this](std::string_view line) { logLines_.emplace_back(line); });

    resourcesDir_ = options_.resourcesDir.empty() ? std::string(BELLORY_SOURCE_RESOURCES)
                                                  : options_.resourcesDir;
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir();
        // Marks the folder as made here; the destructor deletes it only then, so a folder the
        // caller passed in survives.
        ownsDataDir_ = true;
    }
    if (!dataDir_.empty() && dataDir_.back() != '/') dataDir_ += '/';

    FileUtils& files = FileUtils::getInstance();
    files.setResourceRoot(resourcesDir_);
    for (const std::string& path : options_.searchPaths) files.addSearchPath(path);
    files.setWritablePath(dataDir_);

    Application::setCurrentLanguage(languageFromCode(options_.language));
    Audio::getInstance().useSilentBackend();
}

Harness::~Harness() {
    if (activeTouch_) static_cast<Touch*>(activeTouch_)->release();
    // Also closes the settings store before its directory goes.
    resetAll();
    removeLogSink(logSink_);
    if (ownsDataDir_ && !dataDir_.empty()) {
        // With an error_code, remove_all reports file errors there rather than throwing, and an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

bool Harness::launch(Application& delegate) {
    delegate.initGLContextAttrs();
    return delegate.applicationDidFinishLaunching();
}

// Time is simulated: elapsed_ grows by kFrameSec a frame however long the frame really took. A
// zero or negative count runs nothing.
void Harness::step(int frames) {
    Director* director = Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        director->mainLoop(kFrameSec);
        elapsed_ += kFrameSec;
    }
}

void Harness::advance(float seconds) {
    // Whole frames covering the span; the epsilon keeps 1.0 s at exactly 60 frames.
    const int frames = static_cast<int>(std::ceil(seconds / kFrameSec - 1e-4));
    step(frames < 0 ? 0 : frames);
}

// The predicate is asked before the first frame and again after each one, so a limit of 3 frames
// gives up to 4 checks, and a limit of 0 still gives one. An empty function returns false at once,
// since calling it would throw.
bool Harness::stepUntil(std::function<bool()> predicate, float maxSeconds) {
    if (!predicate) return false;
    const int maxFrames = static_cast<int>(std::ceil(maxSeconds / kFrameSec - 1e-4));
    for (int frame = 0;; ++frame) {
        if (predicate()) return true;
        if (frame >= maxFrames) return false;
        step(1);
    }
}

Scene* Harness::runningScene() const { return Director::getInstance()->getRunningScene(); }

// The running scene is searched before the notification node, so a path present in both gives the
// scene's node.
Node* Harness::find(const std::string& path) const {
    Director* director = Director::getInstance();
    if (Node* n = layout::findChild(director->getRunningScene(), path)) return n;
    return layout::findChild(director->getNotificationNode(), path);
}

bool Harness::tap(const std::string& path) {
    Node* node = find(path);
    if (!node) {
        log("Harness: no node at \"%s\" to tap", path.c_str());
        return false;
    }
    return tap(node);
}

// The centre is worked out in the node's own space and then converted, so its position and scale
// are accounted for. True means the touch was sent, not that this node took it: another listener
// may claim it first. No frame runs between begin and end.
bool Harness::tap(Node* node) {
    if (!node) return false;
    const Size size = node->getContentSize();
    const Vec2 centre = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    touchBegin(centre);
    touchEnd(centre);
    return true;
}

void Harness::touchBegin(const Vec2& p) {
    // Only one touch can be held, so an unfinished one is cancelled where it last was.
    if (activeTouch_) touchCancel(lastTouch_);
    Touch* touch = Touch::create(nextTouchId_++, p);
    // This reference keeps the touch alive across frames; touchEnd, touchCancel or the destructor
    // gives it back.
    touch->retain();
    activeTouch_ = touch;
    lastTouch_ = p;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN,
                                                                 touch);
}

void Harness::touchMove(const Vec2& p) {
    auto* touch = static_cast<Touch*>(activeTouch_);
    if (!touch) return;
    touch->moveTo(p);
    lastTouch_ = p;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::MOVED,
                                                                 touch);
}

void Harness::touchEnd(const Vec2& p) {
    auto* touch = static_cast<Touch*>(activeTouch_);
    if (!touch) return;
    if (!(touch->getLocation() == p)) touch->moveTo(p);
    // Cleared before dispatch so that a listener may begin a new touch from its handler. Were it
    // still set, touchBegin would cancel and release this touch, and the release below would be
    // one too many.
    activeTouch_ = nullptr;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::ENDED,
                                                                 touch);
    touch->release();
}

void Harness::touchCancel(const Vec2& p) {
    auto* touch = static_cast<Touch*>(activeTouch_);
    if (!touch) return;
    if (!(touch->getLocation() == p)) touch->moveTo(p);
    activeTouch_ = nullptr;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::CANCELLED,
                                                                 touch);
    touch->release();
}

void Harness::keyPress(KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, true);
}

void Harness::keyRelease(KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, false);
}

// Splits the text at each backspace: "ab\bc" sends "ab", a backspace, then "c". Comparing single
// bytes is fine for UTF-8, where the bytes of a longer character are all above the ASCII range.
void Harness::typeText(const std::string& utf8) {
    std::string run;
    for (char c : utf8) {
        if (c == '\b') {
            TextInput::dispatchText(run);
            run.clear();
            TextInput::dispatchBackspace();
        } else {
            run += c;
        }
    }
    TextInput::dispatchText(run);
}

const AudioState& Harness::audio() const { return Audio::getInstance().state(); }

int Harness::effectCount(const std::string& name) const {
    int n = 0;
    for (const AudioEffectRecord& e : audio().effects) n += e.file == name;
    return n;
}

// Finds text anywhere within a line, among the lines logged since this harness was constructed.
bool Harness::logged(const std::string& text) const {
    for (const std::string& line : logLines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

bool Harness::capture(const std::string& path) const {
    return captureSceneToFile(path, ImageFormat::PNG, Size(640, 960));
}

}  // namespace engine::testing

namespace engine::testing {

namespace {

// Turns a bridge argument into text by its held type. Booleans become 1 or 0 and floating values
// get six decimals, so 1.5 reads "1.500000"; objects all read the same and cannot be told apart.
std::string renderArg(const JValue& v) {
    struct Render {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(jint i) const { return std::to_string(i); }
        std::string operator()(jlong l) const { return std::to_string(l); }
        std::string operator()(jfloat f) const { return std::to_string(f); }
        std::string operator()(jdouble d) const { return std::to_string(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(jobject) const { return "<object>"; }
    };
    return std::visit(Render{}, v);
}

}  // namespace

std::vector<JavaCallRecord> Harness::javaCalls() const {
    std::vector<JavaCallRecord> out;
    for (const JavaCall& call : JavaBridge::getInstance().calls()) {
        JavaCallRecord record{call.classPath, call.method, call.signature, {}};
        for (const JValue& arg : call.args) record.args.push_back(renderArg(arg));
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<JavaCallRecord> Harness::javaCallsTo(const std::string& method) const {
    std::vector<JavaCallRecord> out;
    // Moving out of the loop variable is fine because javaCalls returns a fresh vector, not the
    // bridge's own log.
    for (JavaCallRecord& call : javaCalls())
        if (call.method == method) out.push_back(std::move(call));
    return out;
}

}  // namespace engine::testing
