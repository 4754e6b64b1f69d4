#include "app/RefStory.h"

// The key function: the record's virtual table is emitted here once.
RefStory::~RefStory() = default;
