#include "DesktopHost.h"

#include "BuildConfig.h"
#include "GameSettings.h"

#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/event/TextInput.h>
#include <engine/platform/Audio.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/UserDefault.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/WindowBackend.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TextureCache.h>

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>
#include <thread>

namespace desktop {

namespace {

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 960.0f;

double nowSec() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

// A replay's own data folder under $TMPDIR; empty when none can be made.
std::string makeReplayDataDir() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "bellory-replay-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// --ranking-server is kept in the settings store so later launches use it; "off" forgets.
std::string rememberedRankingServer(const std::string& flag) {
    engine::UserDefault& store = engine::UserDefault::getInstance();
    if (flag == "off") {
        store.setStringForKey(kRankingServerKey, "");
        engine::log("Ranking: online ranking off; this computer's board only");
    } else if (!flag.empty()) {
        store.setStringForKey(kRankingServerKey, flag);
    }
    return store.getStringForKey(kRankingServerKey, "");
}

}  // namespace

DesktopHost::DesktopHost(DesktopOptions options, const ScreenRegistry& screens, std::string exeDir)
    : options_(std::move(options)), screens_(screens), exeDir_(std::move(exeDir)) {}

DesktopHost::~DesktopHost() { shutdown(); }

namespace {

// The whole run's high-water mark of resident memory, for the memory budget.
void logPeakMemory() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        engine::log("Bellory: peak memory %.1f MB", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int DesktopHost::run(engine::Application& delegate) {
    if (!initialize(delegate)) {
        if (recorder_) recorder_->discard();  // a recording of nothing
        player_.reset();
        shutdown();
        return usageError_.empty() ? 1 : 2;
    }
    if (options_.headless) {
        loopHeadless();
    } else {
        loopWindowed();
    }
    engine::log("Bellory: ran %llu frames", static_cast<unsigned long long>(framesRun_));
    logPeakMemory();
    if (timings_ && !options_.headless) {
        std::printf("%s\n%s\n%s\n", timings_->loopSummary().c_str(),
                    timings_->slowestLoopSummary().c_str(), timings_->slowLoopsByStretch().c_str());
        std::fflush(stdout);
    }
    const int rc = finishReplayTools();
    shutdown();
    return rc;
}

// ---- Initialization -----------------------------------------------------------------------

bool DesktopHost::initialize(engine::Application& delegate) {
    delegate_ = &delegate;

    // Before SDL_Init: the window system and the sound server read them when they connect.
    SDL_SetHint(SDL_HINT_APP_NAME, BELLORY_APP_NAME);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, BELLORY_APP_NAME);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, BELLORY_APP_NAME " music and effects");
    // The input method draws its own composition window: text fields show only committed text.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");

    const Uint32 subsystems = options_.headless
                                  ? SDL_INIT_EVENTS
                                  : SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(subsystems) != 0) {
        engine::log("Bellory: cannot start SDL: %s", SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    mark("SDL init");

    // A replay never touches the player's own save: without --data-dir it gets a fresh folder.
    if (replay_ && options_.dataDir.empty()) {
        replayTempDir_ = makeReplayDataDir();
        if (replayTempDir_.empty()) {
            engine::log("replay: cannot make a data folder for the replay: %s",
                        std::strerror(errno));
            return false;
        }
        options_.dataDir = replayTempDir_;
    }
    configureFilesAndLanguage();
    if (!startReplayTools()) return false;
    if (!options_.headless)
        input_.gamepads().loadMappings(engine::FileUtils::getInstance().getWritablePath());
    openSound();
    mark("files, settings, sound");

    // Before the delegate: the game may call the host while it starts.
    HostActivity::Settings hostSettings;
    hostSettings.classPath = BELLORY_HOST_ACTIVITY_CLASS;
    // Watching a replay sends nothing anywhere: its scores stay on its own board.
    if (!player_) hostSettings.rankingServer = rememberedRankingServer(options_.rankingServer);
    if (player_) {
        // Watching a replay opens no pages; the game is told the page opened, as it was.
        hostSettings.opener = [](const std::vector<std::string>& argv) {
            engine::log("replay: not opening %s", argv.back().c_str());
            HostActivity::Spawn spawn;
            spawn.started = true;
            return spawn;
        };
    }
    host_ = std::make_unique<HostActivity>(std::move(hostSettings));
    host_->registerMethods();

    delegate.initGLContextAttrs();
    if (!openRenderer()) return false;

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view_);
    director->setFrameRenderer(batch_.get());
    director->setAnimationInterval(pacer_.frameSec());
    director->setInputPump([this] {
        host_->update(static_cast<float>(pacer_.frameSec()));
        if (frameHook_) frameHook_();
        input_.pumpFrame();
        if (recorder_) recorder_->inputDone();
    });

    lifecycle_ = std::make_unique<AppLifecycle>(
        [this] {
            input_.cancelAll();
            if (recorder_) recorder_->lifecycle(LifecycleSignal::Background);
            delegate_->applicationDidEnterBackground();
        },
        [this] {
            if (recorder_) recorder_->lifecycle(LifecycleSignal::Foreground);
            delegate_->applicationWillEnterForeground();
            // The time away is not owed: no burst of catch-up frames on return.
            pacer_.start(nowSec());
        });

    // Before the game's start-up, which may already draw.
    if (options_.seed) engine::Random::seed(static_cast<long>(*options_.seed));
    if (!delegate.applicationDidFinishLaunching()) {
        engine::log("Bellory: the game did not start (applicationDidFinishLaunching failed)");
        return false;
    }
    mark("game data, first scene");
    if (beforeFirstScreen_) {
        usageError_ = beforeFirstScreen_();
        if (!usageError_.empty()) return false;
    }
    if (!openFirstScreen()) return false;
    if (!options_.scene.empty()) mark("screen '" + options_.scene + "'");
    return true;
}

void DesktopHost::mark(const std::string& step) {
    if (timings_) timings_->mark(step);
}

void DesktopHost::markFirstFrame(const char* step) {
    if (!timings_ || timings_->firstFrameMarked()) return;
    timings_->markFirstFrame(step);
    std::printf("%s", timings_->report().c_str());
    std::fflush(stdout);
}

void DesktopHost::configureFilesAndLanguage() {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setAppId(BELLORY_APP_ID);
    files.setResourceRoot(
        resolveResourcesDir(options_.resourcesDir, exeDir_, BELLORY_SOURCE_RESOURCES_DIR));
    if (!options_.dataDir.empty()) files.setWritablePath(absolutePath(options_.dataDir));
    if (options_.language) engine::Application::setCurrentLanguage(*options_.language);

    engine::log("Bellory %s: resources %s, data %s, language %s", BELLORY_VERSION,
                files.getResourceRoot().c_str(), files.getWritablePath().c_str(),
                engine::languageCode(engine::Application::getCurrentLanguage()));
}

bool DesktopHost::startReplayTools() {
    clockStartSec_ =
        replay_ ? replay_->header.clock : static_cast<std::int64_t>(std::time(nullptr));
    if (replay_) {
        engine::UserDefault& store = engine::UserDefault::getInstance();
        if (replayTempDir_.empty() && !store.entries().empty()) {
            usageError_ = "replay: the --data-dir folder '" + options_.dataDir +
                          "' already holds settings; a replay starts from the recording's own, "
                          "so give it an empty folder (or leave --data-dir out)";
            return false;
        }
        restoreStore(store, replay_->header.store);
        player_ = std::make_unique<ReplayPlayer>(std::move(*replay_), stateHash_);
        replay_.reset();
        ReplayPlayer::Hooks hooks;
        hooks.lifecycle = [this](LifecycleSignal signal) {
            if (signal == LifecycleSignal::Background) {
                delegate_->applicationDidEnterBackground();
            } else {
                delegate_->applicationWillEnterForeground();
            }
        };
        hooks.stop = [this] { quit_ = true; };
        player_->attach(input_, std::move(hooks));
        engine::log("replay: playing %llu frames; input from the devices is ignored",
                    static_cast<unsigned long long>(player_->frames()));
        return true;
    }
    if (options_.recordFile.empty()) return true;

    recorder_ = std::make_unique<ReplayRecorder>();
    std::string error;
    if (!recorder_->open(options_.recordFile,
                         makeReplayHeader(options_, BELLORY_VERSION, clockStartSec_), error)) {
        recorder_.reset();
        usageError_ = error;
        return false;
    }
    recorder_->attach(input_, stateHash_);
    engine::log("replay: recording to %s", options_.recordFile.c_str());
    return true;
}

int DesktopHost::finishReplayTools() {
    if (recorder_) recorder_->finish(framesRun_);
    if (!player_) return 0;
    const bool ok = player_->finish(framesRun_);
    std::fprintf(ok ? stdout : stderr, "%s\n", player_->report().c_str());
    std::fflush(ok ? stdout : stderr);
    return ok ? 0 : 3;
}

void DesktopHost::openSound() {
    engine::Audio& audio = engine::Audio::getInstance();
    if (options_.disableSound || options_.headless) {
        audio.useSilentBackend();
        engine::log("Bellory: sound off (%s)",
                    options_.headless ? "--headless" : "--disable-sound");
        return;
    }
    // Opening the device can take 100 ms (the sound server, then ALSA's probes)
    // and the first screen plays nothing: it opens once the first frame is shown.
    // The switch keeps the volumes and any music already asked for.
    audio.useSilentBackend();
    soundDeviceDue_ = true;
}

void DesktopHost::openSoundDevice() {
    if (!soundDeviceDue_) return;
    soundDeviceDue_ = false;
    engine::Audio::getInstance().openDeviceOrSilent();  // logs its own line when none opens
}

bool DesktopHost::openRenderer() {
    std::unique_ptr<engine::RenderBackend> backend;
    if (options_.headless) {
        // Headless frames draw only for captures, at the design size.
        backend = engine::OffscreenBackend::create(static_cast<int>(kDesignWidth),
                                                   static_cast<int>(kDesignHeight));
        if (!backend) engine::log("Bellory: no offscreen renderer; headless frames draw nothing");
    } else {
        engine::WindowOptions window;
        window.title = BELLORY_APP_NAME;
        if (timings_) window.onStep = [this](const char* step) { mark(step); };
        // The store is open to read: configureFilesAndLanguage set the writable path.
        window.fullscreen = launchesFullscreen(options_, storedFullscreen());
        if (options_.windowWidth > 0) {
            window.width = options_.windowWidth;
            window.height = options_.windowHeight;
        } else {
            SDL_Rect usable{};
            const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
            const WindowSize size = defaultWindowSize(known ? usable.w : 0, known ? usable.h : 0);
            window.width = size.width;
            window.height = size.height;
        }
        std::unique_ptr<engine::WindowBackend> windowBackend =
            engine::WindowBackend::create(window);
        if (!windowBackend) {
            engine::log("Bellory: cannot open the game window: %s",
                        engine::WindowBackend::getLastError().c_str());
            return false;
        }
        window_ = windowBackend.get();
        // The asset tree ships the icon too (Resources/icon/), so a run from the build tree has it.
        window_->setIcon(engine::FileUtils::getInstance().getResourceRoot() +
                         "icon/bellory-128.png");
        engine::log("Bellory: window %dx%d, renderer %s (%s)", window.width, window.height,
                    window_->getRendererName().c_str(),
                    window_->isAccelerated() ? "accelerated" : "software");
        backend = std::move(windowBackend);
        // SDL turns text input on with the video; it belongs to focused text fields only.
        input_.setTextInputSwitch([this](bool on) { switchTextInput(on); });
    }

    const engine::Size frame =
        backend ? backend->getOutputSize() : engine::Size(kDesignWidth, kDesignHeight);
    view_ = engine::View::createWithFrameSize(BELLORY_APP_NAME, frame);
    view_->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::SHOW_ALL);
    if (backend) {
        backend->setView(view_);
        // The one back end that draws, captures included: pictures need no CPU copy once on it.
        if (auto* sdl = dynamic_cast<engine::SdlRenderBackend*>(backend.get()))
            sdl->setReleasesCpuCopies(true);
        backend->setBorderColor(engine::Color4B{12, 14, 20, 255});
        renderer_ = std::make_unique<engine::SceneRenderer>(std::move(backend));
        batch_ = std::make_unique<BatchFrameRenderer>(renderer_.get());
    }
    updateGeometry();
    return true;
}

bool DesktopHost::openFirstScreen() {
    engine::Director* director = engine::Director::getInstance();
    const bool gameChose = director->getRunningScene() || director->getNextScene();
    if (gameChose && options_.scene.empty()) {
        engine::log("Bellory: the game opened its first screen");
        return true;
    }

    const std::string name = options_.scene.empty() ? screens_.defaultName() : options_.scene;
    engine::Scene* scene = screens_.create(name);
    if (!scene) {
        engine::log("Bellory: no first screen to show ('%s')", name.c_str());
        return false;
    }
    // replaceScene starts it at once when nothing runs yet.
    director->replaceScene(scene);
    engine::log("Bellory: screen '%s'", name.c_str());
    return true;
}

// ---- Main loop --------------------------------------------------------------------------

void DesktopHost::loopWindowed() {
    engine::Director* director = engine::Director::getInstance();
    pacer_.start(nowSec());
    while (!quit_) {
        const double turnStart = nowSec();  // --timings: the turn's work, not its sleep
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event);
        if (quit_) break;
        host_->pollOpeners();  // a page that failed to open gets its notice

        // Input queued above is dispatched at step 1 of the first of these frames.
        const int frames = pacer_.advance(nowSec());
        for (int i = 0; i < frames && !quit_; ++i) {
            const bool last =
                i == frames - 1 || (options_.frames > 0 &&
                                    framesRun_ + 1 == static_cast<std::uint64_t>(options_.frames));
            batch_->setLastOfBatch(last);
            director->mainLoop(static_cast<float>(pacer_.frameSec()));
            ++framesRun_;
            if (options_.frames > 0 && framesRun_ >= static_cast<std::uint64_t>(options_.frames)) {
                quit_ = true;
            }
        }
        if (frames > 0) {
            if (timings_) {
                timings_->addLoop((nowSec() - turnStart) * 1000.0);
                markFirstFrame("first frame presented");
            }
            openSoundDevice();
        }

        // Vsync may already have waited in the present; this covers displays (and
        // minimised windows) where it does not, so the loop never spins.
        const double sleepSec = pacer_.sleepHint(nowSec());
        if (sleepSec > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleepSec));
    }
}

void DesktopHost::loopHeadless() {
    engine::Director* director = engine::Director::getInstance();
    while (!quit_ && framesRun_ < static_cast<std::uint64_t>(options_.frames)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event);
        host_->pollOpeners();
        director->mainLoop(static_cast<float>(pacer_.frameSec()));
        ++framesRun_;
        markFirstFrame("first frame (headless: not drawn)");
    }
}

void DesktopHost::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        quit_ = true;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                quit_ = true;
                return;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                updateGeometry();
                break;
            default:
                break;
        }
    }
    // A replay plays the recording's lifecycle and input, not the window's and the devices'.
    if (lifecycle_ && !player_) lifecycle_->signal(AppLifecycle::signalFor(event));
    // Ahead of the router: neither the toggle's press nor its release is the game's.
    if (bool switchNow = false; fullscreenKeys_.take(event, switchNow)) {
        if (switchNow) toggleFullscreen();
        return;
    }
    if (player_) return;
    input_.queue(event);
}

void DesktopHost::updateGeometry() {
    if (!window_ || !view_) return;
    // Drawable pixels, not window coordinates: they differ on high-DPI screens.
    view_->setFrameSize(window_->getOutputSize());
    input_.setPixelRatio(window_->getPixelRatio());
}

bool DesktopHost::isFullscreen() const { return window_ && window_->isFullscreen(); }

void DesktopHost::toggleFullscreen() {
    if (!window_) return;
    const bool on = !window_->isFullscreen();
    if (!window_->setFullscreen(on)) return;  // the back end logged why
    storeFullscreen(on);
    // The resize event follows; input mapped before it must already see the new frame.
    updateGeometry();
    engine::log("Bellory: %s (kept for the next launch)", on ? "fullscreen" : "windowed");
}

void DesktopHost::switchTextInput(bool on) {
    if (!on) {
        SDL_StopTextInput();
        return;
    }
    // The input method's candidate window opens next to the focused field.
    if (auto* node = dynamic_cast<engine::Node*>(engine::TextInput::focused()); node && view_) {
        const engine::Size size = node->getContentSize();
        const engine::Rect box = node->getNodeToWorldTransform().applyToRect(
            engine::Rect(0, 0, size.width, size.height));
        const engine::Vec2 topLeft =
            view_->designToFrame(engine::Vec2(box.getMinX(), box.getMaxY()));
        const engine::Vec2 bottomRight =
            view_->designToFrame(engine::Vec2(box.getMaxX(), box.getMinY()));
        const engine::Vec2 ratio = window_ ? window_->getPixelRatio() : engine::Vec2(1, 1);
        SDL_Rect rect{static_cast<int>(topLeft.x / ratio.x), static_cast<int>(topLeft.y / ratio.y),
                      static_cast<int>((bottomRight.x - topLeft.x) / ratio.x),
                      static_cast<int>((bottomRight.y - topLeft.y) / ratio.y)};
        SDL_SetTextInputRect(&rect);
    }
    SDL_StartTextInput();
}

// ---- De-initialization ------------------------------------------------------------------

void DesktopHost::shutdown() {
    if (!sdlStarted_) return;
    sdlStarted_ = false;

    // Scenes first, while everything they may call on still exists.
    engine::Director* director = engine::Director::getInstance();
    director->setInputPump(nullptr);
    director->setFrameRenderer(nullptr);
    input_.shutdown();
    engine::Director::destroyInstance();
    view_ = nullptr;
    host_.reset();
    engine::TextInput::setFocus(nullptr);
    input_.setTextInputSwitch(nullptr);

    engine::Audio::destroyInstance();
    engine::UserDefault::destroyInstance();
    // Textures before the back end that holds their uploads, the window last.
    engine::TextureCache::destroyInstance();
    batch_.reset();
    renderer_.reset();
    window_ = nullptr;
    engine::FileUtils::destroyInstance();
    SDL_Quit();
    if (!replayTempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayTempDir_, ec);
        replayTempDir_.clear();
    }
}

}  // namespace desktop
