// The window back end under a real X server: it opens, letterboxes the design
// area into the drawable, draws a frame that can be read back and takes its icon
// from a picture. Skipped when there is no display (tools/test.sh runs the tests
// under xvfb-run then).
#include "test_render_support.h"

#include <engine/base/Log.h>
#include <engine/base/Sanitizer.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/WindowBackend.h>
#include <engine/scene/Sprite.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#if ENGINE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace engine;
using namespace render_test;

TEST(WindowBackend, OpensLetterboxesAndDrawsAFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    // SDL's video layer leaves allocations in libdbus and in the X and GL modules it
    // loads and unloads, which LeakSanitizer would blame on us. Address errors are still
    // caught here; the drawing code's leaks are checked by the offscreen tests.
    __lsan::ScopedDisabler systemLibrariesLeak;
#endif
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "software renderer" : "accelerated renderer");
        WindowOptions options;
        options.title = "window back end test";
        options.width = 600;  // wider than 2:3: bars left and right
        options.height = 600;
        options.vsync = false;
        options.forceSoftware = software;
        auto backend = WindowBackend::create(options);
        ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();
        EXPECT_TRUE(WindowBackend::getLastError().empty());
        EXPECT_FALSE(backend->getRendererName().empty());
        EXPECT_TRUE(backend->drawsEveryFrame());
        if (software) {
            EXPECT_FALSE(backend->isAccelerated());
        }

        Sprite* block = Sprite::create();
        block->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        block->setTextureRect(Rect(0, 0, 320, 480));  // the design area's bottom-left quarter
        block->setColor(Color3B::RED);
        DrawList list;
        SceneRenderer::buildDrawList(list, block, nullptr);
        backend->setBorderColor(Color4B(0, 0, 64, 255));
        backend->beginFrame(Color4B(0, 64, 0, 255));
        backend->drawList(list);
        Image image;
        ASSERT_TRUE(backend->readPixels(image));
        backend->endFrame();

        const Size output = backend->getOutputSize();
        ASSERT_EQ(image.width, static_cast<int>(output.width));
        ASSERT_EQ(image.height, static_cast<int>(output.height));
        const View& view = *backend->getView();
        EXPECT_EQ(view.getFrameSize(), output);
        const Rect vp = view.getViewportRect();
        EXPECT_FLOAT_EQ(vp.size.height, output.height);  // show-all: full height, centred
        EXPECT_NEAR(vp.size.width, output.height * 2 / 3, 0.5);

        auto pixel = [&](Vec2 design) {
            const Vec2 p = view.designToFrame(design);
            return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        EXPECT_EQ(str(pixel({100, 100})), str(Color4B(255, 0, 0, 255)));
        EXPECT_EQ(str(pixel({500, 800})), str(Color4B(0, 64, 0, 255)));
        EXPECT_EQ(str(image.pixel(2, image.height / 2)), str(Color4B(0, 0, 64, 255)));

        // The window's centre is the design area's centre, whatever the pixel ratio.
        const Vec2 centre = backend->windowToDesign(Vec2(300, 300));
        EXPECT_NEAR(centre.x, 320, 1.0);
        EXPECT_NEAR(centre.y, 480, 1.0);
    }
}

TEST(WindowBackend, ASoftwareDriverNamedInTheEnvironmentIsTakenAndCalledSoftware) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    const char* before = std::getenv("SDL_RENDER_DRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::vector<std::string> lines;
    const int sink = addLogSink([&](std::string_view line) { lines.emplace_back(line); });
    setLogToStderr(false);
    WindowOptions options;
    options.title = "window driver test";
    options.vsync = false;
    auto backend = WindowBackend::create(options);
    setLogToStderr(true);
    removeLogSink(sink);
    if (before) {
        setenv("SDL_RENDER_DRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_RENDER_DRIVER");
    }
    ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();
    EXPECT_EQ(backend->getRendererName(), "software");
    EXPECT_FALSE(backend->isAccelerated());
    bool said = false;
    for (const std::string& line : lines)
        said = said ||
               line.find("drawing in software (SDL_RENDER_DRIVER=software)") != std::string::npos;
    EXPECT_TRUE(said) << "logged " << lines.size() << " lines, none naming the driver";
}

TEST(WindowBackend, TakesAnIconFromAPictureAndShrugsOffABadOne) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bellory-icon-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Image picture;
    picture.width = 64;
    picture.height = 64;
    picture.rgba.assign(64 * 64 * 4, 0xC0);
    ASSERT_TRUE(picture.savePNG((dir / "icon.png").string()));
    std::ofstream(dir / "text.png") << "not a picture";

    WindowOptions options;
    options.title = "window icon test";
    options.vsync = false;
    options.forceSoftware = true;
    auto backend = WindowBackend::create(options);
    ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();

    std::vector<std::string> lines;
    const int sink = addLogSink([&](std::string_view line) { lines.emplace_back(line); });
    setLogToStderr(false);
    EXPECT_TRUE(backend->setIcon((dir / "icon.png").string()));
    EXPECT_TRUE(lines.empty()) << "logged: " << (lines.empty() ? "" : lines.front());
    for (const char* bad : {"missing.png", "text.png", ""}) {
        SCOPED_TRACE(bad);
        lines.clear();
        const std::string path = *bad ? (dir / bad).string() : std::string();
        EXPECT_FALSE(backend->setIcon(path));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("window icon from \"" + path + "\""), std::string::npos)
            << lines[0];
    }
    setLogToStderr(true);
    removeLogSink(sink);
    fs::remove_all(dir);
}

}  // namespace
