// DesktopApplication: the application delegate the host launches until the
// game brings its own. Start-up sets the design resolution and leaves the first
// screen to the host (the screen registry); going to the background stops the
// frames' work and pauses the music, coming back resumes both.
#pragma once

#include <engine/core/Application.h>

namespace desktop {

class DesktopApplication final : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace desktop
