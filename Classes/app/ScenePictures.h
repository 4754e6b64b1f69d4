// The pictures each screen asks for, in the order it first asks for them, so they can
// be decoded on worker threads before they are needed (TextureCache::prefetch): a
// screen decodes the next one's while it shows, and the stage its own enemies',
// remarks' and ending story's as it runs. Recorded from a first launch and a cleared
// run with the basic manta; a run that goes another way (a later launch, a game over,
// another manta's pictures) only loses the head start on what it skips.
#pragma once

#include <engine/scene/TextureCache.h>

#include <cstddef>
#include <string>
#include <vector>

// A screen's pictures decoded ahead: the next screen's, asked for while this one
// shows, or its own for later. The screen lets go of what was not taken as it exits
// (onExit); by then the next screen, made while this one still ran, has opened with the
// pictures it was handed.
class PicturesAhead {
public:
    // By default the whole list may be decoded at once: a next screen's few seconds' worth.
    void fetch(const std::vector<std::string>& names,
               std::size_t aheadBytes = engine::TextureCache::kWholeList);
    void release();

private:
    std::vector<engine::TextureCache::PrefetchBatch> batches_;
};

// The opening story as it opens (first launch only; the story itself decodes its later
// pages ahead from its lines) and the title.
const std::vector<std::string>& openingStoryPictures();
const std::vector<std::string>& titlePictures();
// The manta selection, and its control dialog opened as a manta is chosen.
const std::vector<std::string>& selectionPictures();
const std::vector<std::string>& controlDialogPictures();
// The take-off, then the stage as it opens.
const std::vector<std::string>& takeOffPictures();
const std::vector<std::string>& stageStartPictures();
// The stage after it has started, and the ending story as it opens in its last frame.
const std::vector<std::string>& stagePictures();
// The result screen.
const std::vector<std::string>& resultPictures();
