// Every picture shipped in Resources/ passes the engine's picture check (ImageCheck.h), the
// size the check reads from its header is the size SDL_image decodes, and the engine's own
// load gives that picture: no shipped picture turns into a placeholder.
#include <engine/render/Image.h>
#include <engine/render/ImageCheck.h>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Compares three readings of each picture: the header check on the raw bytes, SDL_image's decoding
// and the engine's own load. The header is the reference the other two sizes are held against. The
// list comes from walking the folder tree on each run, so a new picture is covered without being
// named here.
const fs::path kResources = BELLORY_RESOURCES;

std::vector<fs::path> shippedPictures() {
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(kResources)) {
        std::string ext = entry.path().extension().string();
        // The cast matters because std::tolower is undefined for negative char values.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg" || ext == ".jpeg"))
            pictures.push_back(entry.path());
    }
    return pictures;
}

TEST(PictureFiles, EveryShippedPicturePassesTheCheckAtItsDecodedSize) {
    const std::vector<fs::path> pictures = shippedPictures();
    // Guards against a wrong or empty folder, where the loop would check nothing and pass.
    ASSERT_GT(pictures.size(), 100u) << "pictures under " << kResources;
    for (const fs::path& path : pictures) {
        const std::string name = fs::relative(path, kResources).string();
        SCOPED_TRACE(name);
        EXPECT_LE(fs::file_size(path), engine::kMaxImageFileBytes);
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        std::string why;
        const std::optional<engine::ImageHeader> header =
            engine::checkImage(bytes.data(), bytes.size(), why);
        // Fatal because header is dereferenced below; pictures after a rejected one are not
        // reached.
        ASSERT_TRUE(header) << why;
        const bool jpeg = path.extension() == ".jpg" || path.extension() == ".jpeg";
        EXPECT_EQ(header->format,
                  jpeg ? engine::ImageHeader::Format::JPEG : engine::ImageHeader::Format::PNG);

        SDL_Surface* decoded = IMG_Load(path.c_str());
        ASSERT_TRUE(decoded) << IMG_GetError();
        EXPECT_EQ(header->width, decoded->w);
        EXPECT_EQ(header->height, decoded->h);
        SDL_FreeSurface(decoded);

        // decoded is already freed here, so the engine's result is compared with the header
        // instead.
        const engine::Image image = engine::Image::tryLoad(path.string(), why);
        EXPECT_EQ(image.width, header->width) << why;
        EXPECT_EQ(image.height, header->height) << why;
    }
}

}  // namespace
