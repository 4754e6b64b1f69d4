// View: the mapping between the window (or offscreen frame) and the design
// area. The show-all policy scales the 640 x 960 design area uniformly so it
// is wholly visible, and centres it; the rest of the frame is border.
#pragma once

#include <engine/base/Ref.h>
#include <engine/base/Types.h>

#include <string>

namespace engine {

// Bits per channel the game asks for when the rendering surface is made.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

enum class ResolutionPolicy { SHOW_ALL, EXACT_FIT, NO_BORDER };

class View : public Ref {
public:
    static View* create(const std::string& name);
    static View* createWithFrameSize(const std::string& name, const Size& frameSize);

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    const std::string& getViewName() const { return name_; }

    // Frame size in window pixels.
    void setFrameSize(const Size& size);
    const Size& getFrameSize() const { return frameSize_; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // Pixels per design unit on each axis.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lies in the frame, in pixels, top-left origin.
    Rect getViewportRect() const { return viewport_; }

    // Frame pixel (top-left origin) to design units (bottom-left origin).
    Vec2 frameToDesign(const Vec2& framePoint) const;
    Vec2 designToFrame(const Vec2& designPoint) const;

private:
    View() = default;
    void updateScale();

    std::string name_;
    Size frameSize_{640, 960};
    Size designSize_{640, 960};
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    Rect viewport_{0, 0, 640, 960};
};

}  // namespace engine
