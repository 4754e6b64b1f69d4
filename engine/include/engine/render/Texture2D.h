// Texture2D: a picture in memory (RGBA, 8 bits a channel) that nodes draw
// from. It holds the decoded pixels on the CPU side until a back end uploads
// them; each back end uploads its own copy on first use. A back end that is the
// only one drawing (the game's) may drop the CPU copy once it has uploaded, and
// captures then draw through that same back end. One texture pixel is one
// design unit.
#pragma once

#include <engine/base/Ref.h>
#include <engine/base/Types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

class Texture2D : public Ref {
public:
    // pixels: width * height * 4 bytes, RGBA, rows top to bottom.
    static Texture2D* createWithRGBA(int width, int height, const std::uint8_t* pixels);
    // Takes ownership of the surface (converted to RGBA if needed).
    static Texture2D* createWithSurface(SDL_Surface* surface);
    // A picture file (PNG or JPEG), checked and decoded straight into the texture's
    // pixels (Image::tryLoad's checks and limits). Null with the reason in `why`.
    static Texture2D* createFromFile(const std::string& fullPath, std::string& why);
    // createFromFile in two halves, so the slow one can run on a worker thread: decodeFile
    // touches no engine state (any thread); createFromDecoded makes the texture (main
    // thread) and takes the surface. Null from it with the decoder's reason in `why`.
    struct Decoded {
        SDL_Surface* surface = nullptr;  // RGBA32, owned until handed on
        bool opaque = false;
        bool missing = false;  // no such file
        std::string why;
    };
    static Decoded decodeFile(const std::string& fullPath);
    static Texture2D* createFromDecoded(Decoded&& decoded, std::string& why);
    // A visible stand-in for a picture that could not be loaded: magenta and
    // black checks, so a missing asset shows on screen.
    static Texture2D* createPlaceholder(int width = 64, int height = 64);
    ~Texture2D() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    bool isPlaceholder() const { return placeholder_; }
    // Every pixel has alpha 255 (found from the pixels when they are given), so drawing
    // it untinted in alpha over hides what lies beneath. Kept when the CPU copy goes.
    bool isOpaque() const { return opaque_; }

    // The file (or cache key) it was loaded from, for logs.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

    // The CPU copy; back ends read it when they upload. Null once released.
    SDL_Surface* getSurface() const { return surface_; }
    bool hasCpuCopy() const { return surface_ != nullptr; }
    // Frees the CPU copy; the size stays. Back ends that already uploaded keep
    // drawing; one that has not cannot draw it until updateRGBA gives new pixels.
    void releaseCpuCopy();
    // The texels with alpha above 0, as runs along each row, found on first use and
    // forgotten when the pixels change (not when the CPU copy goes): drawing code skips
    // what cannot show. Row y's runs are spans[rowStart[y] .. rowStart[y + 1]), each
    // {begin, end}.
    struct VisibleRuns {
        std::vector<std::uint32_t> rowStart;
        std::vector<std::uint16_t> spans;  // begin, end, begin, end, ...
    };
    // Found from the CPU copy, or without one from `pixels` (pitch bytes a row): the
    // same texels held elsewhere, a back end's own copy. Null when neither is there.
    const VisibleRuns* visibleRuns(const std::uint8_t* pixels = nullptr, int pitch = 0);
    // The runs if something has found them already; null otherwise (nothing is scanned).
    const VisibleRuns* knownVisibleRuns() const { return runs_.get(); }

    // Bumped whenever the pixels change, so back ends know to upload again.
    std::uint64_t getVersion() const { return version_; }
    // Replaces the pixels (same contract as createWithRGBA).
    void updateRGBA(int width, int height, const std::uint8_t* pixels);

    // Per-back-end uploaded copies, keyed by the back end's id.
    struct Upload {
        std::uint64_t backendId = 0;
        void* handle = nullptr;  // the back end's own texture
        std::uint64_t version = 0;
    };
    std::vector<Upload>& uploads() { return uploads_; }
    // Back ends register a function that frees their uploads when a texture dies.
    using UploadDeleter = void (*)(std::uint64_t backendId, void* handle);
    static void setUploadDeleter(UploadDeleter deleter);

private:
    Texture2D() = default;

    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool placeholder_ = false;
    bool opaque_ = false;
    std::string path_;
    std::uint64_t version_ = 1;
    std::vector<Upload> uploads_;
    std::unique_ptr<VisibleRuns> runs_;
};

}  // namespace engine
