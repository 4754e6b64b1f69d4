// SdlRenderBackend: the drawing shared by the window and offscreen back ends,
// on an SDL_Renderer. One SDL_RenderGeometryRaw call per DrawList command (the raw form
// reads colours and texture coordinates in place, without copying), clipped
// commands through SDL_RenderSetClipRect (always within the design area),
// textures uploaded on first use and again when their pixels change, alpha
// blending on. Captures draw into a target texture kept between them, so they
// share the frames' uploads. Not made directly: see WindowBackend and
// OffscreenBackend.
#pragma once

#include <engine/render/RenderBackend.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Texture2D;
namespace software {
class BandPool;
struct OwnBlit;
struct Scratch;
}  // namespace software

class SdlRenderBackend : public RenderBackend {
public:
    ~SdlRenderBackend() override;

    void beginFrame(const Color4B& clearColor) override;
    void drawList(const DrawList& list) override;
    bool readPixels(Image& out) override;
    bool drawToImage(const DrawList& list, Size designSize, Size sizePx, const Color4B& clearColor,
                     Image& out) override;
    Size getOutputSize() const override;
    Rect frameViewport() override;

    SDL_Renderer* getRenderer() const { return renderer_; }
    // SDL_RenderGeometry calls made in the last frame (one per command).
    int getGeometryCallsLastFrame() const { return geometryCalls_; }
    // Texture uploads (first ones and refreshes) since the back end was made.
    std::uint64_t getUploadCount() const { return uploadCount_; }

    // Frees each texture's CPU copy once uploaded here. Only for the one back end
    // that draws everything (the game's): another back end could not upload it.
    void setReleasesCpuCopies(bool release) { releasesCpuCopies_ = release; }
    bool releasesCpuCopies() const { return releasesCpuCopies_; }

    // Draws each frame 1:1 into the back end's own design-size surface, which
    // composeFrame() then scales to the output once. For SDL's software renderer, which
    // otherwise stretches every sprite by the view's scale (bilinear, through a scratch
    // surface for blended ones): in a 614 x 921 window that stretching was 60 % of the
    // frame. Only a back end with such a surface (softwareTarget()) can.
    void setDrawsAtDesignSize(bool on) { drawsAtDesignSize_ = on; }
    bool drawsAtDesignSize() const { return drawsAtDesignSize_; }

    // A back end drawing into its own surface blends stretched quads (a reticle scaled
    // up) itself, nearest or bilinear, with SDL's pixels but visiting only what shows and
    // skipping transparent texels (SoftwareQuads.h); turned quads, unscaled pictures and
    // one-colour triangles likewise (SoftwareTriangles.h, SoftwareCopies.h). On by
    // default; off draws all through SDL (the heavy-frame bench compares the two).
    void setDrawsStretchedQuads(bool on) { drawsStretchedQuads_ = on; }
    // Whether those blits find each picture's visible texels (a scan of the whole picture,
    // once) to visit only those; on by default, where frames repeat. A back end that
    // draws once in a while (captures) turns it off and uses them only where known: the
    // same pixels, without scanning whole sheets to draw a frame or two of each.
    void setFindsVisibleRuns(bool on) { findsVisibleRuns_ = on; }
    // Quads the last drawList drew that way.
    int getOwnQuadsLastList() const { return ownQuads_; }
    // Likewise turned quads (SDL's triangles: spinning sparks, a banking manta,
    // SoftwareTriangles.h), the last drawList.
    int getOwnTurnedQuadsLastList() const { return ownTurnedQuads_; }
    // Likewise upright unscaled pictures (SoftwareCopies.h).
    int getOwnCopiesLastList() const { return ownCopies_; }
    // Likewise one-colour triangles (a drawing node's), the last drawList.
    int getOwnFillsLastList() const { return ownFills_; }

    // Those own blits, where several follow one another without an SDL draw between
    // and cover at least minPixels (estimated), are drawn in `bands` horizontal bands
    // at once: on bands - 1 worker threads, made when first needed, and the calling
    // thread. The pixels are the same for any count. Default: min(3, hardware threads
    // - 1) workers plus the caller, so 1 band (all on the caller) on one core. The
    // software window scales its frame in the same bands. Tests force counts, and
    // minPixels 0 to split even the smallest.
    static constexpr long kBandMinPixels = 64 * 1024;
    void setDrawBands(int bands, long minPixels = kBandMinPixels);
    int getDrawBands() const { return drawBands_; }
    // Runs of own blits the last drawList drew in bands.
    int getBandedRunsLastList() const { return bandedRuns_; }

protected:
    SdlRenderBackend();
    // Takes ownership; registers the back end for texture clean-up.
    void attachRenderer(SDL_Renderer* renderer);
    void destroyRenderer();
    // Ends a frame drawn at the design size (see setDrawsAtDesignSize): SDL's queue is
    // drawn, then composeFrame() shows it. Before presenting.
    void finishFrame();
    // Whether the frame being drawn goes to the design-size surface.
    bool frameInTarget() const { return frameInTarget_; }
    // Scales the design-size surface to the output.
    virtual void composeFrame() {}
    // The surface SDL's software renderer draws into, when the back end owns one.
    virtual SDL_Surface* softwareTarget() const { return nullptr; }
    // Whether a w x h capture may be drawn in that surface, over the frame drawn there
    // (shown already: the next frame draws it anew) rather than in a target texture.
    virtual bool capturesInOwnSurface(int /*w*/, int /*h*/) const { return false; }
    // The view's design area in whole output pixels.
    static SDL_Rect viewportPixels(const View& view);
    // The worker threads for bands (made on first call), and a scratch for each band.
    software::BandPool& bandPool();
    software::Scratch& bandScratch(int band);

private:
    // The back end's own copy of the texture, uploaded or refreshed as needed; a CPU copy
    // uploaded is freed (see setReleasesCpuCopies) once the list is drawn.
    void* textureFor(Texture2D* texture);
    // Whether this back end holds a current upload of the texture.
    bool hasUpload(Texture2D* texture) const;
    void applyClip(bool clipped, const Rect& designClip);
    // Clears to the border colour, then the view's design area to clearColor.
    void clearOutput(const Color4B& clearColor);
    // Starts a frame in the design-size surface; false when it is drawn straight to
    // the output.
    bool beginFrameInTarget();
    // Whether this frame will be drawn into the design-size surface.
    bool wantsFrameTarget() const;
    // The design-size surface's view, brought to the surface's size.
    const View& prepareFrameView();
    // The view the frame's geometry is placed by: the target's while drawing into it.
    const View& drawView() const { return frameInTarget_ ? *frameView_ : *view_; }

    SDL_Renderer* renderer_ = nullptr;
    // The capture target and its view, made on the first capture and kept.
    SDL_Texture* captureTarget_ = nullptr;
    RefPtr<View> captureView_;
    // The design-size surface's view, made on first use.
    bool drawsAtDesignSize_ = false;
    bool frameInTarget_ = false;
    RefPtr<View> frameView_;
    std::uint64_t uploadCount_ = 0;
    bool releasesCpuCopies_ = false;
    // Per-frame scratch, kept between frames.
    std::vector<std::uint8_t> vertexScratch_;
    std::vector<int> indexScratch_;
    bool drawsStretchedQuads_ = true;
    bool findsVisibleRuns_ = true;
    // Own blits waiting for SDL's next draw (SoftwareBands.h), and the textures they
    // read locked until then.
    std::vector<software::OwnBlit> ownBlits_;
    struct LockedTexels;
    std::vector<LockedTexels> locked_;
    // Uploaded in this list: their CPU copies, which own blits waiting to be drawn may
    // still read, go when the list is drawn.
    std::vector<Texture2D*> releaseAfterList_;
    bool ownBlitsReadCopies_ = false;  // in the list being drawn
    std::unique_ptr<software::BandPool> bandPool_;
    std::vector<std::unique_ptr<software::Scratch>> bandScratch_;
    int drawBands_ = 1;
    long bandMinPixels_ = kBandMinPixels;
    int bandedRuns_ = 0;
    int ownQuads_ = 0;
    int ownTurnedQuads_ = 0;
    int ownCopies_ = 0;
    int ownFills_ = 0;
    int geometryCalls_ = 0;
};

}  // namespace engine
