/*
 * Keeps a pointer to the current Application and a language override that takes precedence over
 * the detected system language.
 */
#include <engine/core/Application.h>

#include <optional>

namespace engine {

namespace {
Application* gApplication = nullptr;
std::optional<LanguageType> gLanguageOverride;
}  // namespace

Application::Application() { gApplication = this; }

Application::~Application() {
    // A later Application may have taken the pointer; destroying the older one must not clear it.
    if (gApplication == this) gApplication = nullptr;
}

Application* Application::getInstance() { return gApplication; }

LanguageType Application::getCurrentLanguage() {
    return gLanguageOverride ? *gLanguageOverride : detectSystemLanguage();
}

void Application::setCurrentLanguage(LanguageType language) { gLanguageOverride = language; }

void Application::clearLanguageOverride() { gLanguageOverride.reset(); }

}  // namespace engine
