// RenderBackend: the small interface every drawing target implements (the
// window, the offscreen software surface). A frame is beginFrame, one or more
// drawList calls, endFrame. Geometry arrives in design units and is mapped to
// output pixels through the back end's View (show-all letterboxing): the
// design area is cleared to the clear colour, the rest of the output to the
// border colour, and nothing is drawn outside the design area.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>
#include <engine/core/View.h>
#include <engine/render/Image.h>

#include <cstdint>

namespace engine {

class DrawList;

class RenderBackend {
public:
    // The design size of the view a back end starts with.
    static constexpr int kDefaultDesignWidth = 640;
    static constexpr int kDefaultDesignHeight = 960;

    RenderBackend();
    virtual ~RenderBackend();
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    // Unique per back end for the life of the process (keys Texture2D::uploads()).
    std::uint64_t getId() const { return id_; }

    virtual void beginFrame(const Color4B& clearColor) = 0;
    virtual void drawList(const DrawList& list) = 0;
    // Presents (window) or finishes the frame (offscreen).
    virtual void endFrame() = 0;
    // The output as it stands now, whole, in pixels. False when it cannot be read.
    virtual bool readPixels(Image& out) = 0;
    // Draws list into out, sizePx pixels, the designSize area shown whole (show-all)
    // on black bars, with bilinear sampling, without touching the output or the
    // view; the textures this back end uploaded already are not uploaded again.
    // False when this back end cannot.
    virtual bool drawToImage(const DrawList& list, Size designSize, Size sizePx,
                             const Color4B& clearColor, Image& out) {
        (void)list, (void)designSize, (void)sizePx, (void)clearColor, (void)out;
        return false;
    }
    // Output size in pixels (a window's drawable size, high-DPI included).
    virtual Size getOutputSize() const = 0;
    // A window draws every frame; an offscreen target only when asked.
    virtual bool drawsEveryFrame() const = 0;
    // Before a frame: the view brought to the output's size, and the design area in
    // the pixels the frame is drawn in.
    virtual Rect frameViewport();

    // The design-to-output mapping. Defaults to a private 640 x 960 show-all view;
    // set the director's view so input mapping and drawing agree. Retained. The
    // back end sets its frame size to the output size at every beginFrame.
    void setView(View* view);
    View* getView() const { return view_.get(); }

    // For the next beginFrame only: the frame's list covers the whole design area with
    // opaque pixels (DrawList::coversView), so the design area need not be cleared.
    void setNextFrameCovered(bool covered) { nextFrameCovered_ = covered; }

    // Colour of the letterbox bars outside the design area.
    void setBorderColor(const Color4B& color) { borderColor_ = color; }
    const Color4B& getBorderColor() const { return borderColor_; }

    // Bilinear (true) or nearest-pixel (false) sampling of scaled textures.
    void setLinearFiltering(bool linear) { linearFiltering_ = linear; }
    bool isLinearFiltering() const { return linearFiltering_; }

protected:
    RefPtr<View> view_;
    Color4B borderColor_{0, 0, 0, 255};
    bool linearFiltering_ = true;
    bool nextFrameCovered_ = false;

private:
    std::uint64_t id_;
};

}  // namespace engine
