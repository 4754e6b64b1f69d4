// The window back end under a real X server: it opens, letterboxes the design
// area into the drawable, draws a frame that can be read back and takes its icon
// from a picture. Skipped when there is no display (tools/test.sh runs the tests
// under xvfb-run then).
#include "test_render_support.h"

#include <engine/base/Log.h>
#include <engine/base/Sanitizer.h>
#include <engine/render/DrawList.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/WindowBackend.h>
#include <engine/scene/Sprite.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#if ENGINE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace engine;
using namespace render_test;

// SDL_RENDER_DRIVER as a test wants it (null: unset), and back as it was when the test
// ends, whatever way it ends.
class RenderDriverFor {
public:
    // Copies the old value into a string at once, because the pointer getenv returns may no longer
    // hold once setenv or unsetenv has run. A null value is a request of its own: the variable is
    // then absent, not empty.
    explicit RenderDriverFor(const char* value) {
        if (const char* before = std::getenv("SDL_RENDER_DRIVER")) saved_ = before;
        if (value) {
            setenv("SDL_RENDER_DRIVER", value, 1);
        } else {
            unsetenv("SDL_RENDER_DRIVER");
        }
    }
    ~RenderDriverFor() {
        // An empty saved_ means the variable was not set at all before, so it is removed again.
        // Setting it to an empty string would leave later tests in the process with a different
        // environment.
        if (saved_) {
            setenv("SDL_RENDER_DRIVER", saved_->c_str(), 1);
        } else {
            unsetenv("SDL_RENDER_DRIVER");
        }
    }

private:
    std::optional<std::string> saved_;
};

// A window made with options, and the lines its making logged (kept off stderr).
std::unique_ptr<WindowBackend> createLogged(const WindowOptions& options,
                                            std::vector<std::string>& lines) {
    // The sink writes into the caller's vector by reference, so it has to be removed before that
    // vector goes. Each line is copied, since the view need not outlive the call. Messages from a
    // failed create are collected as well, because the sink goes in before the window is made.
    const int sink = addLogSink([&](std::string_view line) { lines.emplace_back(line); });
    setLogToStderr(false);
    auto backend = WindowBackend::create(options);
    setLogToStderr(true);
    removeLogSink(sink);
    return backend;
}

TEST(WindowBackend, OpensLetterboxesAndDrawsAFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    // SDL's video layer leaves allocations in libdbus and in the X and GL modules it
    // loads and unloads, which LeakSanitizer would blame on us. Address errors are still
    // caught here; the drawing code's leaks are checked by the offscreen tests.
    __lsan::ScopedDisabler systemLibrariesLeak;
#endif
    // The first pass takes whatever renderer the machine offers, so only the forced software pass
    // can say anything about isAccelerated().
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "software renderer" : "the machine's default renderer");
        WindowOptions options;
        options.title = "window back end test";
        options.width = 600;  // wider than 2:3: bars left and right
        // At 600 x 600 drawable pixels the 640 x 960 design area is scaled by 0.625 to 400 x 600,
        // which leaves bars 100 pixels wide on the left and right.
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
        // Anchored at its bottom-left corner at the origin, the block covers design x 0 to 320 and
        // y 0 to 480. So (100, 100) falls inside it and (500, 800) outside, which the colour
        // checks below rely on.
        block->setTextureRect(Rect(0, 0, 320, 480));  // the design area's bottom-left quarter
        block->setColor(Color3B::RED);
        DrawList list;
        SceneRenderer::buildDrawList(list, block, nullptr);
        backend->setBorderColor(Color4B(0, 0, 64, 255));
        backend->beginFrame(Color4B(0, 64, 0, 255));
        backend->drawList(list);
        Image image;
        // Read before endFrame(), while the frame is still being drawn: SDL makes no promise about
        // the back buffer's contents once a frame has been presented.
        ASSERT_TRUE(backend->readPixels(image));
        backend->endFrame();

        const Size output = backend->getOutputSize();
        // Compared with the output size and not with 600, because the drawable of a high-density
        // display can have more pixels than the window has units.
        ASSERT_EQ(image.width, static_cast<int>(output.width));
        ASSERT_EQ(image.height, static_cast<int>(output.height));
        const View& view = *backend->getView();
        EXPECT_EQ(view.getFrameSize(), output);
        const Rect vp = view.getViewportRect();
        EXPECT_FLOAT_EQ(vp.size.height, output.height);  // show-all: full height, centred
        // For a height of 600 this expects a width of 400. Half a pixel either way leaves room for
        // a viewport rounded to whole pixels.
        EXPECT_NEAR(vp.size.width, output.height * 2 / 3, 0.5);

        // Samples are named in design coordinates and mapped through the view, so the same points
        // serve at whatever scale the drawable has.
        auto pixel = [&](Vec2 design) {
            const Vec2 p = view.designToFrame(design);
            return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        EXPECT_EQ(str(pixel({100, 100})), str(Color4B(255, 0, 0, 255)));
        EXPECT_EQ(str(pixel({500, 800})), str(Color4B(0, 64, 0, 255)));
        // Column 2 at half height lies in the left bar. It must have the border colour, not the
        // clear colour, which fills the design area only.
        EXPECT_EQ(str(image.pixel(2, image.height / 2)), str(Color4B(0, 0, 64, 255)));

        // The window's centre is the design area's centre, whatever the pixel ratio.
        const Vec2 centre = backend->windowToDesign(Vec2(300, 300));
        // Worked for this window: (300 - 100) / 0.625 = 320 across and 300 / 0.625 = 480 up.
        // Window units go in here, not drawable pixels.
        EXPECT_NEAR(centre.x, 320, 1.0);
        EXPECT_NEAR(centre.y, 480, 1.0);
    }
}

TEST(WindowBackend, ASoftwareDriverNamedInTheEnvironmentIsTakenAndCalledSoftware) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    // Has to stand before the window is made, as the driver is chosen then. The options do not ask
    // for software in this test, so the request comes from the environment alone.
    const RenderDriverFor driver("software");
    std::vector<std::string> lines;
    WindowOptions options;
    options.title = "window driver test";
    options.vsync = false;
    auto backend = createLogged(options, lines);
    ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();
    EXPECT_EQ(backend->getRendererName(), "software");
    EXPECT_FALSE(backend->isAccelerated());
    // Making a window may log other lines too, so one match anywhere among them is enough. The
    // match includes the variable and its value, so a plain remark about software drawing would
    // not pass.
    bool said = false;
    for (const std::string& line : lines)
        said = said ||
               line.find("drawing in software (SDL_RENDER_DRIVER=software)") != std::string::npos;
    EXPECT_TRUE(said) << "logged " << lines.size() << " lines, none naming the driver";
}

TEST(WindowBackend, TheSoftwareWindowShowsItsFrameScaledAsSdlScalesIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    // The fixed seed repeats the same noise from run to run. Noise is used because neighbouring
    // pixels are unrelated: a shift by one pixel or a slightly different blend changes the result,
    // while a flat picture would hide both.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Texture2D* noise = makeTexture(
        640, 960, [&](int, int) { return Color4B(byte(rng), byte(rng), byte(rng), 255); });
    DrawList list;
    list.addRect(noise, AffineTransform::IDENTITY, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1),
                 Color4B(255, 255, 255, 255));
    // The design frame as the offscreen back end draws it, scaled by SDL.
    auto offscreen = OffscreenBackend::create(640, 960);
    ASSERT_NE(offscreen, nullptr);
    offscreen->setLinearFiltering(true);
    offscreen->beginFrame(Color4B(0, 0, 0, 255));
    offscreen->drawList(list);
    offscreen->endFrame();
    Image design;
    ASSERT_TRUE(offscreen->readPixels(design));

    // The four sizes cover different scalings: 614 x 921 shrinks without bars, 500 x 700 shrinks
    // to about 467 x 700 with side bars, 640 x 960 is one to one, and 900 x 1200 grows by 1.25 to
    // 800 x 1200 with bars of 50.
    for (Size window : {Size(614, 921), Size(500, 700), Size(640, 960), Size(900, 1200)}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(window.width)) + " x " +
                     std::to_string(static_cast<int>(window.height)));
        WindowOptions options;
        options.title = "software window scaling test";
        options.width = static_cast<int>(window.width);
        options.height = static_cast<int>(window.height);
        options.vsync = false;
        options.forceSoftware = true;
        auto backend = WindowBackend::create(options);
        ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();
        const Rect vp = backend->getView()->getViewportRect();
        // The edges are rounded and the size is taken as their difference, not rounded by itself.
        // A viewport from 16.67 to 483.33 gives the edges 17 and 483 and so a width of 466, while
        // its own width of 466.67 would round to 467 and scale differently.
        const SDL_Rect at{static_cast<int>(std::lround(vp.getMinX())),
                          static_cast<int>(std::lround(vp.getMinY())),
                          static_cast<int>(std::lround(vp.getMaxX())) -
                              static_cast<int>(std::lround(vp.getMinX())),
                          static_cast<int>(std::lround(vp.getMaxY())) -
                              static_cast<int>(std::lround(vp.getMinY()))};
        // This surface borrows the pixels of design without copying them, so design must outlive
        // it, and freeing the surface leaves them alone. The rows are packed, four bytes a pixel,
        // hence the pitch of width * 4.
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(design.rgba.data(), design.width, design.height, 32,
                                               design.width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* scaled =
            SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, 32, SDL_PIXELFORMAT_RGBA32);
        // SDL's own linear stretch is the reference. It works on 32-bit surfaces of the same
        // format, which is why both are made as RGBA32. The null rectangles mean the whole of each
        // surface.
        ASSERT_EQ(SDL_SoftStretchLinear(from, nullptr, scaled, nullptr), 0) << SDL_GetError();
        // Drawn and scaled in bands or not, the same.
        for (int bands = 1; bands <= 4; ++bands) {
            SCOPED_TRACE(std::to_string(bands) + " bands");
            // The same window draws the same list again with 1, 2, 3 and 4 bands, and each result
            // is held against the one reference. A seam where two bands meet would show up as
            // differing pixels.
            backend->setDrawBands(bands, 0);
            backend->beginFrame(Color4B(0, 0, 0, 255));
            backend->drawList(list);
            backend->endFrame();
            Image shown;
            // Read after endFrame(), unlike in the first test, since the finished and scaled
            // picture is what is being compared here.
            ASSERT_TRUE(backend->readPixels(shown));
            long differing = 0;
            for (int y = 0; y < at.h; ++y)
                for (int x = 0; x < at.w; ++x) {
                    // Rows are stepped by pitch because SDL may pad them. RGBA32 means the bytes
                    // lie in the order red, green, blue, alpha on either byte order, so want[0] to
                    // want[2] can be compared directly.
                    const auto* want = static_cast<const std::uint8_t*>(scaled->pixels) +
                                       y * scaled->pitch + x * 4;
                    // The picture read back spans the whole window with its bars, while the
                    // reference begins at the viewport's corner, hence the offset.
                    const Color4B got = shown.pixel(at.x + x, at.y + y);
                    // Adds at most one per pixel, however many channels differ, and leaves alpha
                    // out. A single count keeps a failure readable: the largest window compares
                    // 960,000 pixels.
                    differing += got.r != want[0] || got.g != want[1] || got.b != want[2];
                }
            EXPECT_EQ(differing, 0);
        }
        SDL_FreeSurface(scaled);
        SDL_FreeSurface(from);
    }
}

TEST(WindowBackend, AMachineWithoutAGpuDeviceDrawsInSoftware) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    // A driver named in the environment could settle the choice by itself, and the device folder
    // would then not be what is tested.
    const RenderDriverFor driver(nullptr);
    const std::filesystem::path devices =
        std::filesystem::temp_directory_path() / ("window-gpu-" + std::to_string(getpid()));
    struct Case {
        const char* name;
        const char* node;  // made in the folder; null for none
        bool software;
    };
    // The nodes are ordinary empty files, so it is their names that count here. Two naming schemes
    // have to be recognised.
    const Case cases[] = {
        {"no device", nullptr, true},
        {"a render node", "renderD128", false},
        {"a proprietary driver's node", "nvidia0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder. Otherwise renderD128 would still be there in the
        // last case, and nvidia0 would pass without having been recognised.
        std::filesystem::remove_all(devices);
        std::filesystem::create_directories(devices);
        // The stream is a temporary: it creates an empty file and closes it within the statement.
        // This entry is there in the "no device" case too, so a folder that is merely not empty
        // must not pass for one with a device.
        std::ofstream(devices / "by-path");  // not a device node's name
        if (c.node) std::ofstream(devices / c.node);
        std::vector<std::string> lines;
        WindowOptions options;
        options.title = "window gpu test";
        options.vsync = false;
        // Points the search at the test's folder, so the result does not depend on the devices of
        // the machine running the test.
        options.gpuDevices = {devices.string()};
        auto backend = createLogged(options, lines);
        ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();
        bool said = false;
        for (const std::string& line : lines)
            said = said || line.find("no GPU device found") != std::string::npos;
        EXPECT_EQ(said, c.software);
        // With a node present the renderer is left unchecked: a file with the right name does not
        // give the machine a GPU, and what SDL then picks depends on the machine.
        if (c.software) {
            EXPECT_EQ(backend->getRendererName(), "software");
            EXPECT_FALSE(backend->isAccelerated());
        }
    }
    std::filesystem::remove_all(devices);
}

TEST(WindowBackend, TakesAnIconFromAPictureAndShrugsOffABadOne) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run -a";
#if ENGINE_ADDRESS_SANITIZER
    __lsan::ScopedDisabler systemLibrariesLeak;  // as above
#endif
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("bellory-icon-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Image picture;
    picture.width = 64;
    picture.height = 64;
    picture.rgba.assign(64 * 64 * 4, 0xC0);
    ASSERT_TRUE(picture.savePNG((dir / "icon.png").string()));
    // A file that exists and has the right extension but cannot be decoded, which is a different
    // failure from a missing one.
    std::ofstream(dir / "text.png") << "not a picture";

    WindowOptions options;
    options.title = "window icon test";
    options.vsync = false;
    options.forceSoftware = true;
    auto backend = WindowBackend::create(options);
    ASSERT_NE(backend, nullptr) << WindowBackend::getLastError();

    std::vector<std::string> lines;
    // Installed after the window is made, so the lines logged by its creation are not counted
    // against the icon.
    const int sink = addLogSink([&](std::string_view line) { lines.emplace_back(line); });
    setLogToStderr(false);
    EXPECT_TRUE(backend->setIcon((dir / "icon.png").string()));
    EXPECT_TRUE(lines.empty()) << "logged: " << (lines.empty() ? "" : lines.front());
    for (const char* bad : {"missing.png", "text.png", ""}) {
        SCOPED_TRACE(bad);
        lines.clear();
        // Appending an empty name to the folder would give the folder's own path. The third case
        // is meant to pass a truly empty path, so it is built apart.
        const std::string path = *bad ? (dir / bad).string() : std::string();
        EXPECT_FALSE(backend->setIcon(path));
        // One failure must log exactly one line; the list was cleared just before. An ASSERT,
        // because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("window icon from \"" + path + "\""), std::string::npos)
            << lines[0];
    }
    setLogToStderr(true);
    removeLogSink(sink);
    fs::remove_all(dir);
}

}  // namespace
