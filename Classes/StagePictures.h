// The pictures the stage shows after it has started, in the order it first asks for
// them (the enemies, the bear's remarks, the ending story), so they can be decoded on
// worker threads before they are needed (TextureCache::prefetch). Recorded from a
// cleared run with the basic manta; a run that goes another way (a game over, the
// Christmas manta's pictures) only loses the head start on what it skips.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& stagePictures();
