// The sprite-sheet reader on arbitrary text: a sheet in the temporary folder,
// read with the texture its metadata names (missing ones become placeholders).
// Every frame it made is drawn once, since a frame's rectangle and offset come
// straight from the file; then the sheet is taken out so the next input is read
// afresh.
#include "FuzzSupport.h"

#include <engine/render/DrawList.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteFrameCache.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeInput(data, size, "fuzz_sheet.plist");
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    const bool read = cache.addSpriteFramesWithFile("fuzz_sheet.plist");
    if (read != cache.isSpriteFramesWithFileLoaded("fuzz_sheet.plist")) std::abort();

    if (read) {
        // The frame names are the keys of the "frames" dictionary; a name the
        // reader skipped is simply not found.
        pugi::xml_document doc;
        doc.load_buffer(data, size);
        engine::DrawList list;
        for (pugi::xml_node dict : doc.child("plist").child("dict").children("dict")) {
            for (pugi::xml_node key : dict.children("key")) {
                engine::SpriteFrame* frame = cache.findSpriteFrame(key.child_value());
                if (!frame) continue;
                engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frame);
                sprite->draw(list, engine::AffineTransform::IDENTITY);
            }
        }
    }
    cache.removeSpriteFramesFromFile("fuzz_sheet.plist");
    if (cache.getSpriteFrameCount() != 0) std::abort();
    fuzz::endInput();
    return 0;
}
