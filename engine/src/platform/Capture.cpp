#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/scene/Scene.h>

#include <cmath>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// For captures with no back end drawing the frames (headless, tests, tools): one kept
// for all of them, drawing 1:1 into a surface of the capture's size with its own blits,
// smoothly sampled, from the pictures' CPU copies; only what those blits leave to SDL
// is uploaded to it (once). The pixels are those of SDL drawing into a target texture,
// which uploaded every picture shown (27 MB at the stage's clear).
std::unique_ptr<OffscreenBackend>& keptBackend() {
    static std::unique_ptr<OffscreenBackend> backend;
    return backend;
}

OffscreenBackend* keptBackendSized(int w, int h) {
    std::unique_ptr<OffscreenBackend>& kept = keptBackend();
    if (kept && !(kept->getOutputSize() == Size(static_cast<float>(w), static_cast<float>(h))))
        kept.reset();
    if (!kept) {
        kept = OffscreenBackend::create(w, h);
        if (kept) {
            kept->setLinearFiltering(true);
            kept->setFindsVisibleRuns(false);
        }
    }
    return kept.get();
}

RenderBackend* liveBackend() {
    if (FrameRenderer* frames = Director::getInstance()->getFrameRenderer())
        return frames->getRenderBackend();
    return nullptr;
}

}  // namespace

void releaseCaptureBackend() { keptBackend().reset(); }

bool renderToImage(Node* scene, Node* overlay, Size sizePx, Image& out) {
    const Size design = Director::getInstance()->getWinSize();
    const int w = static_cast<int>(std::lround(sizePx.width));
    const int h = static_cast<int>(std::lround(sizePx.height));
    if (w <= 0 || h <= 0 || design.width <= 0 || design.height <= 0) return false;
    RenderBackend* live = liveBackend();
    OffscreenBackend* kept = live ? nullptr : keptBackendSized(w, h);
    if (!live && !kept) return false;
    DrawList list;
    // Culled against the view as the frames are: what lies off it or under an opaque
    // sky is neither uploaded nor drawn (the stage's clear left 36 MB of pictures to
    // upload, most of them parked enemies and covered skies). The same pixels.
    list.setViewRect(Rect(0, 0, design.width, design.height), sizePx == design);
    SceneRenderer::buildDrawList(list, scene, overlay);
    // The live back end draws it into an image of its own, smoothly sampled (the picture
    // is for people, and sprites are often scaled), with the textures it has already.
    if (live) return live->drawToImage(list, design, sizePx, Color4B(0, 0, 0, 255), out);
    kept->getView()->setDesignResolutionSize(design.width, design.height,
                                             ResolutionPolicy::SHOW_ALL);
    kept->setNextFrameCovered(list.coversView());
    kept->beginFrame(Color4B(0, 0, 0, 255));
    kept->drawList(list);
    kept->endFrame();
    return kept->readPixels(out);
}

bool captureSceneToFile(const std::string& fullPath, ImageFormat format, Size sizePx) {
    Director* director = Director::getInstance();
    Image image;
    if (!renderToImage(director->getRunningScene(), director->getNotificationNode(), sizePx,
                       image)) {
        log("Capture: cannot draw the frame for \"%s\"", fullPath.c_str());
        return false;
    }
    return format == ImageFormat::PNG ? image.savePNG(fullPath) : image.saveJPG(fullPath, 90);
}

namespace {

struct Written {
    bool ok = false;
    std::vector<std::string> logLines;  // the worker's, logged on the main thread
};

Written encodeAndWrite(const Image& image, const std::string& fullPath) {
    HeldLogLines held;
    Written written;
    written.ok = image.saveJPG(fullPath, 90);
    written.logLines = held.take();
    return written;
}

}  // namespace

void captureScreen(CaptureCallback afterCaptured, const std::string& fileName) {
    const std::string fullPath = (!fileName.empty() && fileName.front() == '/')
                                     ? fileName
                                     : FileUtils::getInstance().getWritablePath() + fileName;
    // Drawn at step 5 of the frame that draws next, so the picture is that frame. The
    // encoding and the durable write (15 ms of the frame in a window) are a worker's
    // while the next frame is waited for; the callback runs at that frame's very start,
    // the file written: to the game, as if right after the draw.
    Director::getInstance()->runAfterDraw([afterCaptured, fullPath] {
        Director* director = Director::getInstance();
        auto image = std::make_shared<Image>();
        std::shared_future<Written> written;
        if (renderToImage(director->getRunningScene(), director->getNotificationNode(),
                          director->getWinSize(), *image)) {
            try {
                written = std::async(std::launch::async, [image, fullPath] {
                              return encodeAndWrite(*image, fullPath);
                          }).share();
            } catch (const std::system_error&) {
                // No thread to be had: written here, as it always could be.
                std::promise<Written> now;
                now.set_value(encodeAndWrite(*image, fullPath));
                written = now.get_future().share();
            }
        } else {
            log("Capture: cannot draw the frame for \"%s\"", fullPath.c_str());
        }
        // Holding the future, a director that goes first waits for the file.
        director->runAtNextFrame([afterCaptured, fullPath, written] {
            bool ok = false;
            if (written.valid()) {
                const Written& result = written.get();
                logHeld(result.logLines);
                ok = result.ok;
            }
            if (!ok) log("Capture: screenshot \"%s\" failed", fullPath.c_str());
            if (afterCaptured) afterCaptured(ok, fullPath);
        });
    });
}

}  // namespace engine
