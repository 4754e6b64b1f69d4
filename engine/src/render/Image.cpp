#include "SurfaceOpacity.h"

#include <engine/base/Log.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/Image.h>
#include <engine/render/ImageCheck.h>
#include <engine/render/Texture2D.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

// A surface viewing the image's pixels (no copy); freed by the caller.
SDL_Surface* viewOf(const Image& image) {
    if (image.empty() ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()),
                                              image.width, image.height, 32, image.width * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

Color4B Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color4B(0, 0, 0, 0);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

// --- Loading ------------------------------------------------------------------------------

namespace {

const char* const kNoSuchFile = "no such file";

// Reads a whole picture file, refusing one above kMaxImageFileBytes before reading any of
// it. (FileUtils reads files of any size; pictures get this bounded read of their own.)
bool readPictureFile(const std::string& fullPath, std::vector<std::uint8_t>& bytes,
                     std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fullPath, error)) {
        why = kNoSuchFile;
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(fullPath, error);
    if (error) {
        why = error.message();
        return false;
    }
    if (size > kMaxImageFileBytes) {
        why = "file of " + std::to_string(size) + " bytes is above the " +
              std::to_string(kMaxImageFileBytes / (1024 * 1024)) + " MiB limit";
        return false;
    }
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    // Only the size seen above is read, even if the file grows meanwhile.
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// The one way a picture file is decoded: checked first, then handed to the decoder of
// its own format. IMG_LoadTyped_RW would still pick the decoder by sniffing the bytes,
// so the format's own loader is called instead. Returns an RGBA32 surface, converted
// only when the decoder gave another format (a PNG with alpha comes as RGBA32).
SDL_Surface* decodeSurface(const std::uint8_t* data, std::size_t size, std::string& why) {
    const std::optional<ImageHeader> header = checkImage(data, size, why);
    if (!header) return nullptr;
    // size <= kMaxImageFileBytes, so it fits SDL's int.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* loaded = nullptr;
    if (rw) {
        loaded =
            header->format == ImageHeader::Format::PNG ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
        SDL_RWclose(rw);
    }
    if (!loaded) {
        why = std::string("decoder: ") + IMG_GetError();
        return nullptr;
    }
    if (loaded->w != header->width || loaded->h != header->height) {
        why = "decoded size differs from the header";
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) why = std::string("conversion: ") + SDL_GetError();
    return rgba;
}

Image decodeChecked(const std::uint8_t* data, std::size_t size, std::string& why) {
    Image image;
    SDL_Surface* rgba = decodeSurface(data, size, why);
    if (!rgba) return image;
    image.width = rgba->w;
    image.height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    if (static_cast<std::size_t>(rgba->pitch) == row) {
        image.rgba.assign(pixels, pixels + row * image.height);
    } else {
        image.rgba.resize(row * image.height);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&image.rgba[row * y], pixels + static_cast<std::size_t>(y) * rgba->pitch,
                        row);
    }
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace

Image Image::tryLoad(const std::string& fullPath, std::string& why) {
    std::vector<std::uint8_t> bytes;
    if (!readPictureFile(fullPath, bytes, why)) return Image();
    return decodeChecked(bytes.data(), bytes.size(), why);
}

Texture2D::Decoded Texture2D::decodeFile(const std::string& fullPath) {
    Decoded decoded;
    std::vector<std::uint8_t> bytes;
    if (!readPictureFile(fullPath, bytes, decoded.why)) {
        decoded.missing = decoded.why == kNoSuchFile;
        return decoded;
    }
    // The decoder's own surface becomes the texture's pixels: no copy on the way.
    decoded.surface = decodeSurface(bytes.data(), bytes.size(), decoded.why);
    if (decoded.surface) {
        SDL_SetSurfaceBlendMode(decoded.surface, SDL_BLENDMODE_NONE);
        decoded.opaque = surfaceIsOpaque(decoded.surface);
    }
    return decoded;
}

Texture2D* Texture2D::createFromFile(const std::string& fullPath, std::string& why) {
    return createFromDecoded(decodeFile(fullPath), why);
}

Image Image::load(const std::string& fullPath) {
    std::string why;
    Image image = tryLoad(fullPath, why);
    if (image.empty()) log("Image: cannot load \"%s\": %s", fullPath.c_str(), why.c_str());
    return image;
}

Image Image::loadFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name) {
    std::string why;
    Image image = decodeChecked(data, size, why);
    if (image.empty()) log("Image: cannot load \"%s\": %s", name.c_str(), why.c_str());
    return image;
}

// --- Writing ------------------------------------------------------------------------------

namespace {

// A write-only SDL stream into a growing byte buffer, so encoders write to memory and
// the file is then replaced in one step (no half-written picture after a crash).
struct MemoryStream {
    std::vector<std::uint8_t>* bytes;
    std::size_t position;
};

Sint64 memorySize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<MemoryStream*>(rw->hidden.unknown.data1)->bytes->size());
}

Sint64 memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR)
        base = static_cast<Sint64>(stream->position);
    else if (whence == RW_SEEK_END)
        base = static_cast<Sint64>(stream->bytes->size());
    const Sint64 target = base + offset;
    if (target < 0) return -1;
    stream->position = static_cast<std::size_t>(target);
    return target;
}

size_t memoryRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t memoryWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* stream = static_cast<MemoryStream*>(rw->hidden.unknown.data1);
    const std::size_t total = size * count;
    if (stream->position + total > stream->bytes->size())
        stream->bytes->resize(stream->position + total);
    std::memcpy(stream->bytes->data() + stream->position, data, total);
    stream->position += total;
    return count;
}

int memoryClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

enum class Encoding { PNG, JPEG };

bool encodeAndWrite(const Image& image, const std::string& fullPath, Encoding encoding,
                    int quality) {
    const char* kind = encoding == Encoding::PNG ? "PNG" : "JPEG";
    SDL_Surface* surface = viewOf(image);
    if (!surface) {
        log("Image: no pixels to write as %s to \"%s\"", kind, fullPath.c_str());
        return false;
    }
    std::vector<std::uint8_t> bytes;
    MemoryStream stream{&bytes, 0};
    SDL_RWops* rw = SDL_AllocRW();
    bool encoded = false;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->size = memorySize;
        rw->seek = memorySeek;
        rw->read = memoryRead;
        rw->write = memoryWrite;
        rw->close = memoryClose;
        rw->hidden.unknown.data1 = &stream;
        const int result = encoding == Encoding::PNG ? IMG_SavePNG_RW(surface, rw, 1)
                                                     : IMG_SaveJPG_RW(surface, rw, 1, quality);
        encoded = result == 0 && !bytes.empty();
    }
    SDL_FreeSurface(surface);
    if (!encoded) {
        log("Image: cannot encode %s for \"%s\": %s", kind, fullPath.c_str(), IMG_GetError());
        return false;
    }
    // FileUtils logs the reason when the write fails.
    return FileUtils::getInstance().writeDataToFile(bytes, fullPath);
}

}  // namespace

bool Image::savePNG(const std::string& fullPath) const {
    return encodeAndWrite(*this, fullPath, Encoding::PNG, 0);
}

bool Image::saveJPG(const std::string& fullPath, int quality) const {
    return encodeAndWrite(*this, fullPath, Encoding::JPEG, quality);
}

}  // namespace engine
