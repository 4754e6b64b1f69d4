/*
 * Answers the start-up, background and foreground calls that DesktopHost makes, directly or from a
 * replay's recorded signals, by acting on the shared Director and Audio.
 */
#include "DesktopApplication.h"

#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/platform/Audio.h>

namespace desktop {

bool DesktopApplication::applicationDidFinishLaunching() {
    if (engine::View* view = engine::Director::getInstance()->getOpenGLView()) {
        view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::SHOW_ALL);
    }
    // No scene is set here, so the host's openFirstScreen creates one; returning false would end
    // the run with exit code 1.
    return true;
}

void DesktopApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    engine::Audio::getInstance().pauseBackgroundMusic();
}

void DesktopApplication::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    engine::Audio::getInstance().resumeBackgroundMusic();
}

}  // namespace desktop
