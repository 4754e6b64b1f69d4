#include "BandPool.h"
#include "SoftwareBands.h"
#include "SoftwareCopies.h"
#include "SoftwareQuads.h"
#include "SoftwareTriangles.h"

#include <engine/base/Log.h>
#include <engine/base/Numeric.h>
#include <engine/render/DrawList.h>
#include <engine/render/SdlRenderBackend.h>
#include <engine/render/Texture2D.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

// ---- live back ends, for freeing uploads of textures that die --------------------------------
// A texture outliving its back end keeps a stale upload entry; the back end's renderer
// freed the SDL texture already, and ids are never reused, so the entry is ignored.
namespace {

std::unordered_map<std::uint64_t, SdlRenderBackend*>* gLiveBackends = nullptr;

void freeUpload(std::uint64_t backendId, void* handle) {
    if (!gLiveBackends || !handle) return;
    if (gLiveBackends->count(backendId)) SDL_DestroyTexture(static_cast<SDL_Texture*>(handle));
}

void registerBackend(SdlRenderBackend* backend) {
    if (!gLiveBackends) gLiveBackends = new std::unordered_map<std::uint64_t, SdlRenderBackend*>();
    (*gLiveBackends)[backend->getId()] = backend;
    Texture2D::setUploadDeleter(&freeUpload);
}

void unregisterBackend(SdlRenderBackend* backend) {
    if (!gLiveBackends) return;
    gLiveBackends->erase(backend->getId());
    if (gLiveBackends->empty()) {
        delete gLiveBackends;
        gLiveBackends = nullptr;
    }
}

SDL_BlendMode sdlBlend(BlendMode mode) {
    return mode == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

// A target texture kept between frames goes when the size it must have changes.
void dropUnlessSized(SDL_Texture*& texture, int w, int h) {
    if (!texture) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (tw == w && th == h) return;
    SDL_DestroyTexture(texture);
    texture = nullptr;
}

// The first vertex of the quad starting at index i of the command, when those six
// indices are two triangles as DrawList::addQuad makes them, in one colour.
const DrawVertex* quadOfOneColour(const DrawList& list, const DrawCommand& command, std::uint32_t i,
                                  std::uint32_t& first) {
    const std::uint32_t* idx = list.indices().data() + command.firstIndex + i;
    const std::uint32_t b = idx[0];
    if (idx[1] != b + 1 || idx[2] != b + 2 || idx[3] != b + 1 || idx[4] != b + 3 ||
        idx[5] != b + 2 || b + 3 >= command.vertexCount)
        return nullptr;
    const DrawVertex* v = list.vertices().data() + command.firstVertex + b;
    if (!(v[0].color == v[1].color) || !(v[0].color == v[2].color) || !(v[0].color == v[3].color))
        return nullptr;
    first = b;
    return v;
}

// The quad starting at index i of the command, when it is one SDL's software renderer
// copies as a rectangle: two triangles as DrawList::addQuad makes them, upright in
// the output and in the texture, not mirrored, one colour.
bool stretchedQuad(const DrawList& list, const DrawCommand& command, std::uint32_t i,
                   const float* xy, bool linear, software::Quad& out) {
    std::uint32_t b = 0;
    const DrawVertex* v = quadOfOneColour(list, command, i, b);
    if (!v) return false;
    const float* p = xy + 2 * (command.firstVertex + b);
    // bottom-left, bottom-right, top-left, top-right; output y grows downwards
    const float blX = p[0], blY = p[1], brX = p[2], brY = p[3];
    const float tlX = p[4], tlY = p[5], trX = p[6], trY = p[7];
    if (blX != tlX || brX != trX || blY != brY || tlY != trY || !(tlX < trX) || !(tlY < blY))
        return false;
    if (v[0].texCoord.x != v[2].texCoord.x || v[1].texCoord.x != v[3].texCoord.x ||
        v[0].texCoord.y != v[1].texCoord.y || v[2].texCoord.y != v[3].texCoord.y ||
        !(v[2].texCoord.x < v[3].texCoord.x) || !(v[2].texCoord.y < v[0].texCoord.y))
        return false;
    out = software::Quad{tlX,
                         tlY,
                         brX,
                         brY,
                         v[2].texCoord.x,
                         v[2].texCoord.y,
                         v[1].texCoord.x,
                         v[1].texCoord.y,
                         SDL_Color{v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a},
                         command.blend == BlendMode::Additive,
                         linear};
    return true;
}

bool plainWhite(const SDL_Color& c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }

// The quad starting at index i of the command as DrawList::addQuad makes it, in one
// colour, whatever its turn (software::planTurnedQuad decides whether it is ours).
bool turnedQuad(const DrawList& list, const DrawCommand& command, std::uint32_t i, const float* xy,
                software::TurnedQuad& out) {
    std::uint32_t b = 0;
    const DrawVertex* v = quadOfOneColour(list, command, i, b);
    if (!v) return false;
    const float* p = xy + 2 * (command.firstVertex + b);
    for (int k = 0; k < 4; ++k) {
        out.x[k] = p[2 * k];
        out.y[k] = p[2 * k + 1];
        out.u[k] = v[k].texCoord.x;
        out.v[k] = v[k].texCoord.y;
    }
    out.color = SDL_Color{v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a};
    out.additive = command.blend == BlendMode::Additive;
    return true;
}

}  // namespace

SDL_Rect SdlRenderBackend::viewportPixels(const View& view) {
    const Rect vp = view.getViewportRect();
    const int x0 = static_cast<int>(std::lround(vp.getMinX()));
    const int y0 = static_cast<int>(std::lround(vp.getMinY()));
    const int x1 = static_cast<int>(std::lround(vp.getMaxX()));
    const int y1 = static_cast<int>(std::lround(vp.getMaxY()));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// A streaming texture's texels, locked for the whole list: own blits read them when
// their run is drawn, after the command that found them.
struct SdlRenderBackend::LockedTexels {
    SDL_Texture* texture;
    software::Texels texels;
};

SdlRenderBackend::SdlRenderBackend() { setDrawBands(software::BandPool::defaultWorkers() + 1); }

SdlRenderBackend::~SdlRenderBackend() { destroyRenderer(); }

void SdlRenderBackend::setDrawBands(int bands, long minPixels) {
    drawBands_ = std::clamp(bands, 1, 16);
    bandMinPixels_ = std::max(0L, minPixels);
    while (static_cast<int>(bandScratch_.size()) < drawBands_)
        bandScratch_.push_back(std::make_unique<software::Scratch>());
    if (bandPool_ && bandPool_->workers() != drawBands_ - 1) bandPool_.reset();
}

software::BandPool& SdlRenderBackend::bandPool() {
    if (!bandPool_) bandPool_ = std::make_unique<software::BandPool>(drawBands_ - 1);
    return *bandPool_;
}

software::Scratch& SdlRenderBackend::bandScratch(int band) { return *bandScratch_.at(band); }

void SdlRenderBackend::attachRenderer(SDL_Renderer* renderer) {
    destroyRenderer();
    renderer_ = renderer;
    if (!renderer_) return;
    registerBackend(this);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderBackend::destroyRenderer() {
    if (!renderer_) return;
    unregisterBackend(this);
    captureTarget_ = nullptr;  // freed with the renderer
    frameInTarget_ = false;
    SDL_DestroyRenderer(renderer_);  // frees every texture uploaded to it
    renderer_ = nullptr;
}

Size SdlRenderBackend::getOutputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

void SdlRenderBackend::beginFrame(const Color4B& clearColor) {
    geometryCalls_ = 0;
    if (!renderer_) return;
    const Size output = getOutputSize();
    if (!(view_->getFrameSize() == output) && output.width > 0 && output.height > 0)
        view_->setFrameSize(output);
    const bool covered = nextFrameCovered_;
    nextFrameCovered_ = false;
    frameInTarget_ = beginFrameInTarget();
    // Covered and no letterbox bars: every pixel is about to be written opaque.
    const SDL_Rect design = viewportPixels(drawView());
    const Size drawn = frameInTarget_ ? drawView().getFrameSize() : output;
    const bool noBars = design.x == 0 && design.y == 0 &&
                        design.w == static_cast<int>(drawn.width) &&
                        design.h == static_cast<int>(drawn.height);
    if (covered && noBars) return;
    clearOutput(clearColor);
}

bool SdlRenderBackend::wantsFrameTarget() const {
    return drawsAtDesignSize_ && renderer_ && softwareTarget();
}

const View& SdlRenderBackend::prepareFrameView() {
    SDL_Surface* surface = softwareTarget();
    if (!frameView_) frameView_ = View::create("frame");
    const Size& designSize = view_->getDesignResolutionSize();
    frameView_->setDesignResolutionSize(designSize.width, designSize.height,
                                        ResolutionPolicy::SHOW_ALL);
    frameView_->setFrameSize(Size(static_cast<float>(surface->w), static_cast<float>(surface->h)));
    return *frameView_;
}

Rect SdlRenderBackend::frameViewport() {
    if (!wantsFrameTarget()) return RenderBackend::frameViewport();
    return prepareFrameView().getViewportRect();
}

bool SdlRenderBackend::beginFrameInTarget() {
    if (!wantsFrameTarget()) return false;
    prepareFrameView();
    return true;
}

void SdlRenderBackend::finishFrame() {
    if (!frameInTarget_ || !renderer_) return;
    frameInTarget_ = false;
    SDL_RenderFlush(renderer_);
    composeFrame();
}

void SdlRenderBackend::clearOutput(const Color4B& clearColor) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Clear colours are written as they are, alpha included, not blended.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, borderColor_.r, borderColor_.g, borderColor_.b,
                           borderColor_.a);
    SDL_RenderClear(renderer_);
    const SDL_Rect design = viewportPixels(drawView());
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderFillRect(renderer_, &design);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

bool SdlRenderBackend::hasUpload(Texture2D* texture) const {
    for (const auto& u : texture->uploads())
        if (u.backendId == getId() && u.handle && u.version == texture->getVersion()) return true;
    return false;
}

void* SdlRenderBackend::textureFor(Texture2D* texture) {
    if (!texture) return nullptr;
    auto& uploads = texture->uploads();
    Texture2D::Upload* upload = nullptr;
    for (auto& u : uploads)
        if (u.backendId == getId()) upload = &u;

    if (upload && upload->handle && upload->version == texture->getVersion()) return upload->handle;
    SDL_Surface* surface = texture->getSurface();
    if (!surface) {
        // Only a second back end meets this: the one that uploaded freed the pixels.
        if (!upload) {
            log("Render: texture \"%s\" has no pixels left to upload; not drawn",
                texture->getPath().c_str());
            uploads.push_back({getId(), nullptr, texture->getVersion()});
        }
        return nullptr;
    }

    auto* sdlTexture = upload ? static_cast<SDL_Texture*>(upload->handle) : nullptr;
    if (sdlTexture) {
        int w = 0, h = 0;
        SDL_QueryTexture(sdlTexture, nullptr, nullptr, &w, &h);
        if (w != surface->w || h != surface->h) {
            SDL_DestroyTexture(sdlTexture);
            sdlTexture = nullptr;
        }
    }
    if (!sdlTexture) {
        // Streaming on a renderer drawing into our own surface: locking such a texture
        // there hands back SDL's own copy of the texels in place, which our stretched
        // quads read once the CPU copy is gone.
        sdlTexture = SDL_CreateTexture(
            renderer_, SDL_PIXELFORMAT_RGBA32,
            softwareTarget() ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, surface->w,
            surface->h);
        if (!sdlTexture) {
            log("Render: cannot upload texture \"%s\" (%dx%d): %s", texture->getPath().c_str(),
                surface->w, surface->h, SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureScaleMode(sdlTexture,
                                linearFiltering_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(sdlTexture, nullptr, surface->pixels, surface->pitch);
    ++uploadCount_;
    if (!upload) upload = &uploads.emplace_back();
    upload->backendId = getId();
    upload->handle = sdlTexture;
    upload->version = texture->getVersion();
    // Own blits of the list being drawn may still read the CPU copy: it goes with the
    // list. With none (SDL drawing into a capture's target), at once: a capture uploads
    // every picture shown, and holding their copies until its end added 20 MB to its peak.
    if (releasesCpuCopies_) {
        if (ownBlitsReadCopies_)
            releaseAfterList_.push_back(texture);
        else
            texture->releaseCpuCopy();
    }
    return sdlTexture;
}

void SdlRenderBackend::drawList(const DrawList& list) {
    if (!renderer_) return;
    const View& view = drawView();
    const SDL_Rect design = viewportPixels(view);
    const float scaleX = view.getScaleX();
    const float scaleY = view.getScaleY();
    const float designHeight = view.getDesignResolutionSize().height;
    const float originX = view.getViewportRect().getMinX();
    const float originY = view.getViewportRect().getMinY();

    // Positions to output pixels (top-left origin) once for the whole list; colour and
    // texture coordinates are read in place through SDL's strides.
    const auto& vertices = list.vertices();
    vertexScratch_.resize(vertices.size() * 2 * sizeof(float));
    auto* xy = reinterpret_cast<float*>(vertexScratch_.data());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        xy[2 * i] = originX + vertices[i].position.x * scaleX;
        xy[2 * i + 1] = originY + (designHeight - vertices[i].position.y) * scaleY;
    }

    const auto& indices = list.indices();
    ownQuads_ = 0;
    ownTurnedQuads_ = 0;
    ownCopies_ = 0;
    ownFills_ = 0;
    bandedRuns_ = 0;
    // Our own blits need the very surface SDL draws into (not a capture's target).
    SDL_Surface* target =
        drawsStretchedQuads_ && !SDL_GetRenderTarget(renderer_) ? softwareTarget() : nullptr;
    ownBlitsReadCopies_ = target != nullptr;
    // Own blits wait until SDL is about to draw (or the list ends), then are drawn
    // together, in bands when heavy, after SDL's queue: the same order for every pixel.
    ownBlits_.clear();
    auto drawOwnBlits = [&] {
        if (ownBlits_.empty()) return;
        SDL_RenderFlush(renderer_);
        if (drawBands_ > 1 && software::segmentPixels(ownBlits_) >= bandMinPixels_) {
            software::drawInBands(target, ownBlits_, bandPool(), drawBands_, bandScratch_);
            ++bandedRuns_;
        } else {
            software::drawInOrder(target, ownBlits_, *bandScratch_[0]);
        }
        ownBlits_.clear();
    };
    for (const DrawCommand& command : list.commands()) {
        if (command.indexCount == 0) continue;
        SDL_Rect clip = design;
        if (command.clipped) {
            const Rect& c = command.clip;
            // A clipping panel's size comes from a layout: held far outside any output
            // so the widths below cannot overflow.
            constexpr int kFar = 1 << 24;
            const int x0 = roundToInt(originX + c.getMinX() * scaleX, -kFar, kFar);
            const int x1 = roundToInt(originX + c.getMaxX() * scaleX, -kFar, kFar);
            const int y0 = roundToInt(originY + (designHeight - c.getMaxY()) * scaleY, -kFar, kFar);
            const int y1 = roundToInt(originY + (designHeight - c.getMinY()) * scaleY, -kFar, kFar);
            const SDL_Rect wanted{x0, y0, x1 - x0, y1 - y0};
            if (!SDL_IntersectRect(&design, &wanted, &clip)) continue;  // clipped away
        }
        SDL_RenderSetClipRect(renderer_, &clip);

        // Opaque "over" writes the source as it is: copying is the same, and cheaper.
        const SDL_BlendMode blend = command.opaque ? SDL_BLENDMODE_NONE : sdlBlend(command.blend);
        Texture2D* const source = command.texture;
        SDL_Texture* texture = nullptr;
        bool tried = false;
        auto sdlTexture = [&]() -> SDL_Texture* {
            if (tried) return texture;
            tried = true;
            texture = static_cast<SDL_Texture*>(textureFor(source));
            if (!texture) return nullptr;
            SDL_SetTextureBlendMode(texture, blend);
            // Captures sample smoothly on a back end that does not: follow the setting.
            const SDL_ScaleMode scale =
                linearFiltering_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
            SDL_ScaleMode current = scale;
            if (SDL_GetTextureScaleMode(texture, &current) == 0 && current != scale)
                SDL_SetTextureScaleMode(texture, scale);
            return texture;
        };
        // A picture our own blits can read from its CPU copy is uploaded only once SDL
        // must draw some of it: most never are. A capture's back end would otherwise copy
        // every picture it shows (27 MB at the stage's clear), and the game's window
        // filled fresh pages with each screen's pictures and freed their decoded copies
        // (most of a screen change).
        const bool uploadLater = target && source && source->hasCpuCopy() && !hasUpload(source);
        if (source && !uploadLater && !sdlTexture()) continue;
        SDL_SetRenderDrawBlendMode(renderer_, blend);

        const DrawVertex& first = vertices[command.firstVertex];
        auto geometry = [&](std::uint32_t fromIndex, std::uint32_t count) {
            if (count == 0) return;
            drawOwnBlits();
            if (source && !sdlTexture()) return;
            SDL_RenderGeometryRaw(
                renderer_, texture, xy + 2 * command.firstVertex, 2 * sizeof(float),
                reinterpret_cast<const SDL_Color*>(&first.color), sizeof(DrawVertex),
                &first.texCoord.x, sizeof(DrawVertex), static_cast<int>(command.vertexCount),
                indices.data() + command.firstIndex + fromIndex, static_cast<int>(count),
                sizeof(std::uint32_t));
            ++geometryCalls_;
        };
        // One-colour triangles: ours when SDL would fill them as triangles (SoftwareTriangles.h);
        // those past SDL's 32 bits are SDL's, in their place.
        const float* commandXy = xy + 2 * command.firstVertex;
        const std::uint32_t* commandIndices = indices.data() + command.firstIndex;
        if (target && !source && command.blend == BlendMode::Normal &&
            software::planFills(target, commandXy, &first, commandIndices, command.indexCount)) {
            std::uint32_t from = 0;  // the first index not yet handed on
            auto fill = [&](std::uint32_t to) {
                if (from == to) return;
                software::OwnBlit& blit = ownBlits_.emplace_back();
                blit.kind = software::OwnBlit::Kind::Fills;
                blit.clip = clip;
                blit.area =
                    software::fillsArea(target, clip, commandXy, commandIndices + from, to - from);
                blit.fills = {commandXy, &first, commandIndices + from, to - from, command.opaque};
                ownFills_ += static_cast<int>((to - from) / 3);
                from = to;
            };
            std::uint32_t t = 0;
            for (; t + 3 <= command.indexCount; t += 3) {
                if (software::fillFits(target, commandXy, commandIndices + t)) continue;
                fill(t);
                std::uint32_t end = t + 3;
                while (end + 3 <= command.indexCount &&
                       !software::fillFits(target, commandXy, commandIndices + end))
                    end += 3;
                geometry(t, end - t);
                from = end;
                t = end - 3;
            }
            fill(t);
            continue;
        }
        if (!target || !source) {
            geometry(0, command.indexCount);
            continue;
        }
        // The texels, found at the first quad that may be ours: the CPU copy, or SDL's own
        // (streaming textures lock in place; they stay locked until the list is drawn).
        software::Texels texels{};
        const Texture2D::VisibleRuns* runs = nullptr;
        bool looked = false;
        auto findTexels = [&] {
            looked = true;
            if (SDL_Surface* cpu = source->getSurface()) {
                texels = {static_cast<const std::uint8_t*>(cpu->pixels), cpu->pitch, cpu->w,
                          cpu->h};
            } else {
                if (!sdlTexture()) return;
                auto held =
                    std::find_if(locked_.begin(), locked_.end(),
                                 [&](const LockedTexels& l) { return l.texture == texture; });
                if (held != locked_.end()) {
                    texels = held->texels;
                } else {
                    void* pixels = nullptr;
                    int pitch = 0, w = 0, h = 0;
                    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
                    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
                    texels = {static_cast<const std::uint8_t*>(pixels), pitch, w, h};
                    locked_.push_back({texture, texels});
                }
            }
            // Written as they are, opaque pictures need no runs.
            if (!command.opaque)
                runs = findsVisibleRuns_ ? source->visibleRuns(texels.pixels, texels.pitch)
                                         : source->knownVisibleRuns();
        };
        // Stretched, unscaled and turned quads go to our own blits, the rest to SDL, in order.
        std::uint32_t pending = 0;  // indices not yet handed to SDL, from this one
        for (std::uint32_t i = 0; i + 6 <= command.indexCount; i += 6) {
            software::Quad quad;
            software::Plan plan;
            software::TurnedQuad turned;
            software::TurnedPlan turnedPlan;
            const bool upright = stretchedQuad(list, command, i, xy, linearFiltering_, quad);
            // Written without blending, only plain white upright quads are ours: SDL's
            // stretch of an opaque picture is its blend at full opacity, a copy unscaled.
            if (command.opaque && !(upright && plainWhite(quad.color))) continue;
            if (!upright && !turnedQuad(list, command, i, xy, turned)) continue;
            if (!looked) findTexels();
            const bool stretched =
                upright && software::planStretchedQuad(target, clip, texels, quad, plan);
            const bool copy =
                upright && !stretched && software::planCopy(target, texels, quad, plan);
            if (!stretched && !copy &&
                !(!upright && software::planTurnedQuad(target, texels, turned, turnedPlan)))
                continue;  // stays in SDL's run: one call for the lot
            geometry(pending, i - pending);
            pending = i + 6;
            if (stretched && software::stretchNeedsSdlsBlit(quad, plan)) {
                // SDL's blit sets the target's clip: here, in order, on this thread.
                drawOwnBlits();
                SDL_RenderFlush(renderer_);
                if (software::drawStretchedQuad(target, clip, texels, runs, quad, plan,
                                                *bandScratch_[0]))
                    ++ownQuads_;
                else
                    pending = i;
                continue;
            }
            software::OwnBlit& blit = ownBlits_.emplace_back();
            blit.clip = clip;
            blit.texels = texels;
            blit.runs = runs;
            if (upright) {
                blit.kind = !copy            ? software::OwnBlit::Kind::Stretched
                            : command.opaque ? software::OwnBlit::Kind::OpaqueCopy
                                             : software::OwnBlit::Kind::Copy;
                blit.area = software::uprightArea(target, clip, plan);
                blit.upright = {quad, plan};
                ++(copy ? ownCopies_ : ownQuads_);
            } else {
                blit.kind = software::OwnBlit::Kind::Turned;
                blit.area = software::turnedArea(target, clip, turnedPlan);
                blit.turned = {turned, turnedPlan};
                ++ownTurnedQuads_;
            }
        }
        geometry(pending, command.indexCount - pending);
    }
    drawOwnBlits();
    for (const LockedTexels& l : locked_) SDL_UnlockTexture(l.texture);
    locked_.clear();
    for (Texture2D* texture : releaseAfterList_) texture->releaseCpuCopy();
    releaseAfterList_.clear();
    ownBlitsReadCopies_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

bool SdlRenderBackend::drawToImage(const DrawList& list, Size designSize, Size sizePx,
                                   const Color4B& clearColor, Image& out) {
    if (!renderer_) return false;
    const int w = static_cast<int>(std::lround(sizePx.width));
    const int h = static_cast<int>(std::lround(sizePx.height));
    if (w <= 0 || h <= 0 || designSize.width <= 0 || designSize.height <= 0) return false;
    // Drawn in the back end's own surface, the capture is drawn by our own blits like a
    // frame, from the pictures as they are; a target texture would have SDL draw it all,
    // every picture uploaded first (the stage's clear: a 68 ms frame in a window).
    const bool inOwnSurface = capturesInOwnSurface(w, h);
    SDL_Texture* const liveTarget = SDL_GetRenderTarget(renderer_);
    if (!inOwnSurface) {
        dropUnlessSized(captureTarget_, w, h);
        if (!captureTarget_) {
            captureTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                               SDL_TEXTUREACCESS_TARGET, w, h);
            if (!captureTarget_) {
                log("Render: cannot make a %dx%d capture target: %s", w, h, SDL_GetError());
                return false;
            }
        }
        if (SDL_SetRenderTarget(renderer_, captureTarget_) != 0) {
            log("Render: cannot draw into the capture target: %s", SDL_GetError());
            return false;
        }
    }
    if (!captureView_) captureView_ = View::create("capture");
    captureView_->setDesignResolutionSize(designSize.width, designSize.height,
                                          ResolutionPolicy::SHOW_ALL);
    captureView_->setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));

    // The capture's own settings for this one draw; the frames' come back after.
    const RefPtr<View> liveView = view_;
    const Color4B liveBorder = borderColor_;
    const bool liveLinear = linearFiltering_;
    const int liveCalls = geometryCalls_;
    const bool liveInTarget = frameInTarget_;
    frameInTarget_ = false;
    view_ = captureView_;
    borderColor_ = Color4B(0, 0, 0, 255);
    linearFiltering_ = true;
    clearOutput(clearColor);
    drawList(list);

    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                         out.rgba.data(), w * 4) == 0;
    if (!ok) {
        log("Render: cannot read back the capture: %s", SDL_GetError());
        out = Image();
    }
    if (!inOwnSurface) SDL_SetRenderTarget(renderer_, liveTarget);
    view_ = liveView;
    borderColor_ = liveBorder;
    linearFiltering_ = liveLinear;
    geometryCalls_ = liveCalls;
    frameInTarget_ = liveInTarget;
    return ok;
}

bool SdlRenderBackend::readPixels(Image& out) {
    if (!renderer_) return false;
    const Size size = getOutputSize();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    if (w <= 0 || h <= 0) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) !=
        0) {
        log("Render: cannot read back pixels: %s", SDL_GetError());
        out = Image();
        return false;
    }
    return true;
}

}  // namespace engine
