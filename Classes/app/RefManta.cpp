#include "app/RefManta.h"

// The key function: the record's virtual table is emitted here once.
RefManta::~RefManta() = default;
