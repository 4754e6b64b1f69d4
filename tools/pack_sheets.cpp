// pack_sheets: packs numbered frame pictures into one sprite-sheet texture and writes
// its description as an XML property list (the sheet format of docs/sheets.md).
//
//   pack_sheets [--padding N] [--max-size N] OUT.plist OUT.png FRAME.png...
//
// Each frame is named after its file (".../wuzo_fly_00.png" -> "wuzo_fly_00.png"), kept
// whole (no trimming, no rotation) and placed on shelves, tallest first, with N pixels of
// clear padding around every frame (default 2) so that filtering never bleeds a
// neighbour in. Of all shelf widths the one giving the shortest longest side wins (then
// the smallest area), which keeps sheets close to square; the result is the same on every
// run for the same frames. The texture is RGBA PNG; the plist names it by its file name
// in metadata/textureFileName.
//
// Exit status: 0 on success; 1 on bad usage, an unreadable frame, a duplicate frame
// name or a texture that would exceed --max-size (default 2048) on either side.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::string name;
    SDL_Surface* pixels = nullptr;  // RGBA32, owned
    int w = 0, h = 0;
    int x = 0, y = 0;  // placement in the texture
};

struct Layout {
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> positions;  // in the order of the sorted frames
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Shelf packing of frames already sorted tallest first, rows no wider than shelfWidth.
Layout shelfPack(const std::vector<Frame>& frames, int shelfWidth, int padding) {
    Layout layout;
    int x = padding, y = padding, rowHeight = 0;
    for (const Frame& f : frames) {
        if (x > padding && x + f.w + padding > shelfWidth) {
            y += rowHeight + padding;
            x = padding;
            rowHeight = 0;
        }
        layout.positions.emplace_back(x, y);
        x += f.w + padding;
        rowHeight = std::max(rowHeight, f.h);
        layout.width = std::max(layout.width, x);
    }
    layout.height = y + rowHeight + padding;
    return layout;
}

Layout bestLayout(const std::vector<Frame>& frames, int padding) {
    int widest = 0, total = padding;
    for (const Frame& f : frames) {
        widest = std::max(widest, f.w);
        total += f.w + padding;
    }
    Layout best;
    long long bestArea = -1;
    for (int shelf = widest + 2 * padding; shelf <= total; ++shelf) {
        Layout l = shelfPack(frames, shelf, padding);
        const long long area = static_cast<long long>(l.width) * l.height;
        const int longSide = std::max(l.width, l.height);
        const int bestLongSide = std::max(best.width, best.height);
        if (bestArea < 0 || longSide < bestLongSide ||
            (longSide == bestLongSide && area < bestArea)) {
            bestArea = area;
            best = std::move(l);
        }
    }
    return best;
}

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool writePlist(const std::string& path, const std::vector<Frame>& frames,
                const std::string& textureName, int width, int height) {
    std::ofstream out(path);
    if (!out) return false;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    std::vector<const Frame*> byName;
    for (const Frame& f : frames) byName.push_back(&f);
    std::sort(byName.begin(), byName.end(),
              [](const Frame* a, const Frame* b) { return a->name < b->name; });
    for (const Frame* f : byName) {
        out << "        <key>" << xmlEscape(f->name) << "</key>\n        <dict>\n"
            << "            <key>frame</key>\n            <string>{{" << f->x << ',' << f->y
            << "},{" << f->w << ',' << f->h << "}}</string>\n"
            << "            <key>offset</key>\n            <string>{0,0}</string>\n"
            << "            <key>rotated</key>\n            <false/>\n"
            << "            <key>sourceSize</key>\n            <string>{" << f->w << ',' << f->h
            << "}</string>\n        </dict>\n";
    }
    out << "    </dict>\n    <key>metadata</key>\n    <dict>\n"
        << "        <key>format</key>\n        <integer>2</integer>\n"
        << "        <key>size</key>\n        <string>{" << width << ',' << height << "}</string>\n"
        << "        <key>textureFileName</key>\n        <string>" << xmlEscape(textureName)
        << "</string>\n    </dict>\n</dict>\n</plist>\n";
    return static_cast<bool>(out);
}

int usage() {
    std::fprintf(stderr,
                 "usage: pack_sheets [--padding N] [--max-size N] OUT.plist OUT.png "
                 "FRAME.png...\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int padding = 2, maxSize = 2048;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--padding" || a == "--max-size") && i + 1 < argc) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || v < 0 || v > 16384) return usage();
            (a == "--padding" ? padding : maxSize) = static_cast<int>(v);
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 3) return usage();
    const std::string plistPath = args[0], pngPath = args[1];

    if (IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "pack_sheets: cannot start the PNG codec: %s\n", IMG_GetError());
        return 1;
    }
    std::vector<Frame> frames;
    std::map<std::string, std::string> seen;  // name -> path
    int status = 0;
    for (std::size_t i = 2; i < args.size() && status == 0; ++i) {
        Frame f;
        f.name = baseName(args[i]);
        if (auto it = seen.find(f.name); it != seen.end()) {
            std::fprintf(stderr, "pack_sheets: frame name \"%s\" given twice (%s, %s)\n",
                         f.name.c_str(), it->second.c_str(), args[i].c_str());
            status = 1;
            break;
        }
        seen[f.name] = args[i];
        SDL_Surface* loaded = IMG_Load(args[i].c_str());
        if (!loaded) {
            std::fprintf(stderr, "pack_sheets: cannot read %s: %s\n", args[i].c_str(),
                         IMG_GetError());
            status = 1;
            break;
        }
        f.pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!f.pixels) {
            std::fprintf(stderr, "pack_sheets: cannot convert %s: %s\n", args[i].c_str(),
                         SDL_GetError());
            status = 1;
            break;
        }
        f.w = f.pixels->w;
        f.h = f.pixels->h;
        frames.push_back(f);
    }

    if (status == 0) {
        // Tallest first, then widest, then by name: a stable order for a stable sheet.
        std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
            if (a.h != b.h) return a.h > b.h;
            if (a.w != b.w) return a.w > b.w;
            return a.name < b.name;
        });
        const Layout layout = bestLayout(frames, padding);
        if (layout.width > maxSize || layout.height > maxSize) {
            std::fprintf(stderr, "pack_sheets: %d x %d exceeds the %d limit\n", layout.width,
                         layout.height, maxSize);
            status = 1;
        } else {
            SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32,
                                                                SDL_PIXELFORMAT_RGBA32);
            if (!sheet) {
                std::fprintf(stderr, "pack_sheets: %s\n", SDL_GetError());
                status = 1;
            } else {
                SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 0, 0, 0, 0));
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    Frame& f = frames[i];
                    f.x = layout.positions[i].first;
                    f.y = layout.positions[i].second;
                    // Copy, not blend: the frame's alpha goes into the sheet unchanged.
                    SDL_SetSurfaceBlendMode(f.pixels, SDL_BLENDMODE_NONE);
                    SDL_Rect to{f.x, f.y, f.w, f.h};
                    SDL_BlitSurface(f.pixels, nullptr, sheet, &to);
                }
                if (IMG_SavePNG(sheet, pngPath.c_str()) != 0) {
                    std::fprintf(stderr, "pack_sheets: cannot write %s: %s\n", pngPath.c_str(),
                                 IMG_GetError());
                    status = 1;
                } else if (!writePlist(plistPath, frames, baseName(pngPath), layout.width,
                                       layout.height)) {
                    std::fprintf(stderr, "pack_sheets: cannot write %s\n", plistPath.c_str());
                    status = 1;
                } else {
                    std::printf("%s: %zu frames in %d x %d\n", baseName(plistPath).c_str(),
                                frames.size(), layout.width, layout.height);
                }
                SDL_FreeSurface(sheet);
            }
        }
    }
    for (Frame& f : frames) SDL_FreeSurface(f.pixels);
    IMG_Quit();
    return status;
}
