/*
 * Keeps a picture as an RGBA32 SDL surface along with facts derived from its pixels: whether it is
 * opaque, and where each row has visible runs. The factories end in adopt(), which hands the
 * surface to the new texture; from then on the texture frees it. The opacity flag is set when
 * pixels arrive, while the runs are worked out at the first request and kept until updateRGBA()
 * drops them. After releaseCpuCopy() the runs can still be built, but from pixels the caller
 * supplies.
 */
#include "SurfaceOpacity.h"

#include <engine/render/Texture2D.h>

#include <SDL.h>

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// One deleter shared by all textures; while it is null, the destructor skips the upload handles.
Texture2D::UploadDeleter gUploadDeleter = nullptr;

// Of the four RGBA32 pixels at p, a bit per pixel whose alpha is 0 (bit k: pixel k).
unsigned clearOfFour(const std::uint8_t* p) {
#if defined(__SSE2__)
    // The load is unaligned, so p may point at any pixel, but 16 bytes must be readable from it.
    const __m128i zero =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    const unsigned bytes = static_cast<unsigned>(_mm_movemask_epi8(zero));
    // The mask has a bit per byte, so the alphas sit at bits 3, 7, 11 and 15, and the shifts bring
    // them down to bits 0 to 3. With only pixel 2 clear, bit 11 shifted by 9 gives 4.
    return ((bytes >> 3) & 1u) | ((bytes >> 6) & 2u) | ((bytes >> 9) & 4u) | ((bytes >> 12) & 8u);
#else
    return (p[3] == 0) | (p[7] == 0) << 1 | (p[11] == 0) << 2 | (p[15] == 0) << 3;
#endif
}

// An RGBA32 surface (bytes R, G, B, A in memory on every host) holding a copy.
SDL_Surface* makeRGBASurface(int width, int height, const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    if (pixels) {
        const auto* src = pixels;
        auto* dst = static_cast<std::uint8_t*>(surface->pixels);
        // The source rows are packed at width * 4 bytes, while SDL may pad the surface's rows, so
        // each row is copied on its own.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + static_cast<std::size_t>(y) * surface->pitch, src + row * y, row);
    } else {
        // Null pixels mean a wholly transparent picture, not a failure.
        std::memset(surface->pixels, 0, static_cast<std::size_t>(surface->pitch) * height);
    }
    return surface;
}

}  // namespace

// Stops at the first alpha below 255. The format is not checked, so the surface must already be
// RGBA32.
bool surfaceIsOpaque(const SDL_Surface* surface) {
    if (!surface || !surface->pixels) return false;
    const auto* rows = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x)
            if (row[x * 4 + 3] != 255) return false;  // RGBA32: alpha is the fourth byte
    }
    return true;
}

namespace {

Texture2D* adopt(Texture2D* texture, SDL_Surface* surface, int& width, int& height,
                 SDL_Surface*& slot) {
    slot = surface;
    width = surface ? surface->w : 0;
    height = surface ? surface->h : 0;
    texture->autorelease();
    return texture;
}

}  // namespace

Texture2D* Texture2D::createWithRGBA(int width, int height, const std::uint8_t* pixels) {
    SDL_Surface* surface = makeRGBASurface(width, height, pixels);
    if (!surface) return nullptr;
    auto* texture = new Texture2D();
    texture->opaque_ = surfaceIsOpaque(surface);
    return adopt(texture, surface, texture->width_, texture->height_, texture->surface_);
}

// Takes over the surface whatever the outcome: one in another format is freed once converted, even
// if the conversion fails, so the caller must not use it afterwards.
Texture2D* Texture2D::createWithSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
    }
    // Blending is the back end's business; the CPU copy stays plain pixels.
    SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
    auto* texture = new Texture2D();
    texture->opaque_ = surfaceIsOpaque(rgba);
    return adopt(texture, rgba, texture->width_, texture->height_, texture->surface_);
}

Texture2D* Texture2D::createFromDecoded(Decoded&& decoded, std::string& why) {
    if (!decoded.surface) {
        why = decoded.why;
        return nullptr;
    }
    // decodeFile gives RGBA32 without blending and has looked at the alpha already.
    auto* texture = new (std::nothrow) Texture2D();
    // The surface is freed and cleared in decoded here, so nothing is left pointing at freed
    // memory.
    if (!texture) {
        SDL_FreeSurface(decoded.surface);
        decoded.surface = nullptr;
        why = "no memory for the texture";
        return nullptr;
    }
    texture->opaque_ = decoded.opaque;
    SDL_Surface* surface = decoded.surface;
    // Ownership moves to the texture; clearing the field keeps decoded from naming the surface
    // too.
    decoded.surface = nullptr;
    return adopt(texture, surface, texture->width_, texture->height_, texture->surface_);
}

Texture2D* Texture2D::createPlaceholder(int width, int height) {
    if (width <= 0) width = 64;
    if (height <= 0) height = 64;
    constexpr int kCheck = 8;  // pixels per check
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Checks alternate by the parity of column plus row: pixel (0,0) gives 0, magenta;
            // (8,0) gives 1, black; (8,8) gives 2, magenta again.
            const bool magenta = ((x / kCheck) + (y / kCheck)) % 2 == 0;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    Texture2D* texture = createWithRGBA(width, height, pixels.data());
    if (texture) {
        texture->placeholder_ = true;
        texture->path_ = "<placeholder>";
    }
    return texture;
}

Texture2D::~Texture2D() {
    if (gUploadDeleter) {
        for (const Upload& upload : uploads_)
            if (upload.handle) gUploadDeleter(upload.backendId, upload.handle);
    }
    if (surface_) SDL_FreeSurface(surface_);
}

// With the same size and a surface still held, the pixels are overwritten in place. A new size,
// null pixels or a released copy lead to a new surface instead.
void Texture2D::updateRGBA(int width, int height, const std::uint8_t* pixels) {
    runs_.reset();
    if (width == width_ && height == height_ && surface_ && pixels) {
        auto* dst = static_cast<std::uint8_t*>(surface_->pixels);
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + static_cast<std::size_t>(y) * surface_->pitch, pixels + row * y, row);
    } else {
        SDL_Surface* surface = makeRGBASurface(width, height, pixels);
        // The old surface is freed only after the new one exists, so a failure leaves pixels, size
        // and version as they were; just the runs are gone.
        if (!surface) return;
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = surface;
        width_ = width;
        height_ = height;
    }
    opaque_ = surfaceIsOpaque(surface_);
    ++version_;
}

// Size, opacity and runs already built stay valid; only the pixels go.
void Texture2D::releaseCpuCopy() {
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

// Spans are begin/end pairs, end exclusive, and row y owns the entries from rowStart[y] up to
// rowStart[y + 1]; a clear row has both equal. In a row 10 wide with pixels 2 to 5 visible, the
// pair is 2, 6. The arguments count only when no surface is held, and must then be RGBA32 of the
// texture's size.
const Texture2D::VisibleRuns* Texture2D::visibleRuns(const std::uint8_t* pixels, int pitch) {
    if (runs_) return runs_.get();
    if (surface_) {
        pixels = static_cast<const std::uint8_t*>(surface_->pixels);
        pitch = surface_->pitch;
    }
    // An end can equal the width and is stored in 16 bits: 65535 fits, 65536 would wrap to 0.
    if (!pixels || width_ > 0xffff) return nullptr;
    auto runs = std::make_unique<VisibleRuns>();
    runs->rowStart.reserve(static_cast<std::size_t>(height_) + 1);
    for (int y = 0; y < height_; ++y) {
        runs->rowStart.push_back(static_cast<std::uint32_t>(runs->spans.size()));
        const auto* row = pixels + static_cast<std::size_t>(y) * pitch;
        int x = 0;
        // Four pixels at a time through wholly clear or wholly visible stretches: a
        // capture meets most of its pictures first, whole sheets of them.
        while (x < width_) {
            while (x + 4 <= width_ && clearOfFour(row + x * 4) == 0xfu) x += 4;
            while (x < width_ && row[x * 4 + 3] == 0) ++x;  // RGBA32: alpha is byte 4
            // The rest of the row was clear, so no empty span is stored.
            if (x == width_) break;
            const int begin = x;
            while (x + 4 <= width_ && clearOfFour(row + x * 4) == 0) x += 4;
            while (x < width_ && row[x * 4 + 3] != 0) ++x;
            runs->spans.push_back(static_cast<std::uint16_t>(begin));
            runs->spans.push_back(static_cast<std::uint16_t>(x));
        }
    }
    // One entry past the last row, so that row's end is found like the others.
    runs->rowStart.push_back(static_cast<std::uint32_t>(runs->spans.size()));
    runs_ = std::move(runs);
    return runs_.get();
}

void Texture2D::setUploadDeleter(UploadDeleter deleter) { gUploadDeleter = deleter; }

}  // namespace engine
