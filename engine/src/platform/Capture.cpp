#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/core/View.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/scene/Scene.h>

namespace engine {

bool renderToImage(Node* scene, Node* overlay, Size sizePx, Image& out) {
    auto backend =
        OffscreenBackend::create(static_cast<int>(sizePx.width), static_cast<int>(sizePx.height));
    if (!backend) return false;
    const Size design = Director::getInstance()->getWinSize();
    backend->getView()->setDesignResolutionSize(design.width, design.height,
                                                ResolutionPolicy::SHOW_ALL);
    // Smooth sampling: the picture is for people, and sprites are often scaled.
    backend->setLinearFiltering(true);
    DrawList list;
    SceneRenderer::buildDrawList(list, scene, overlay);
    backend->beginFrame(Color4B(0, 0, 0, 255));
    backend->drawList(list);
    backend->endFrame();
    return backend->readPixels(out);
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

void captureScreen(CaptureCallback afterCaptured, const std::string& fileName) {
    const std::string fullPath = (!fileName.empty() && fileName.front() == '/')
                                     ? fileName
                                     : FileUtils::getInstance().getWritablePath() + fileName;
    // Runs at step 5 of the frame that draws next, so the picture is that frame.
    Director::getInstance()->runAfterDraw([afterCaptured, fullPath] {
        const bool ok =
            captureSceneToFile(fullPath, ImageFormat::JPEG, Director::getInstance()->getWinSize());
        if (!ok) log("Capture: screenshot \"%s\" failed", fullPath.c_str());
        if (afterCaptured) afterCaptured(ok, fullPath);
    });
}

}  // namespace engine
