// Screenshots. captureScreen asks the director for a drawn frame, draws that
// frame at the design size (640 x 960) through the back end that draws the
// frames (into an image of its own, with the textures it uploaded already; with
// none, through one offscreen back end kept for captures), writes it as a JPEG into the
// writable path on a worker thread, and calls back on the main thread at the very start
// of the next frame, before its input, with (success, full path): to the game, as if
// right after the draw. A failed draw or write calls back with false.
#pragma once

#include <engine/base/Types.h>
#include <engine/render/Image.h>

#include <functional>
#include <string>

namespace engine {

class Node;

using CaptureCallback = std::function<void(bool succeeded, const std::string& fullPath)>;

// fileName: a name below the writable path ("x_screenshot_fault.jpg"), or a full path.
void captureScreen(CaptureCallback afterCaptured, const std::string& fileName);

enum class ImageFormat { PNG, JPEG };

// Draws the running scene and the overlay now, offscreen at sizePx (the design
// area scaled to fit), and writes the file. False (and a log line) on failure.
bool captureSceneToFile(const std::string& fullPath, ImageFormat format,
                        Size sizePx = Size(640, 960));

// Draws node trees the same way; for tests and tools.
bool renderToImage(Node* scene, Node* overlay, Size sizePx, Image& out);

// Frees the back end kept for captures made with no frame renderer (the reset).
void releaseCaptureBackend();

}  // namespace engine
