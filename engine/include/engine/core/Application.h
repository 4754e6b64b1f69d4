// Application: the game's delegate. The host (desktop main or the test
// harness) calls its hooks; the game overrides them.
#pragma once

#include <engine/platform/Language.h>

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The delegate that was constructed last (there is one per process).
    static Application* getInstance();

    // Before the rendering surface is made.
    virtual void initGLContextAttrs() {}
    // Start-up; returns false when the game cannot start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // The player's language: the host's choice (--lang) or the system locale.
    static LanguageType getCurrentLanguage();
    // Overrides the system locale; the host calls it for --lang.
    static void setCurrentLanguage(LanguageType language);
    static void clearLanguageOverride();
};

}  // namespace engine
