// The layout loader: builds a node tree from a layout file (our own JSON
// format, docs/layout-format.md). Files are found through FileUtils, so the
// game adds its layout folder to the search paths and loads "SC_Main.csb".
//
// Bad input never crashes: a missing, over-size or malformed file gives an empty Node and
// one log line naming the file (for malformed JSON, where parsing stopped); an
// unknown node type becomes a plain Node, and a field of the wrong type is
// skipped, each with a log line.
#pragma once

#include <engine/scene/Node.h>

#include <string>

namespace engine::layout {

// The root of the layout, autoreleased; never null.
Node* load(const std::string& fileName);
// The same from text in memory; sourceName names it in log lines.
Node* loadFromString(const std::string& json, const std::string& sourceName);

// The first node below root (not root itself) with the name, searched breadth
// first at any depth. A path "a/b" finds b below a. Null when there is none.
Node* findChild(Node* root, const std::string& namePath);

// findChild cast to T; null when missing or of another type.
template <typename T>
T* findChild(Node* root, const std::string& namePath) {
    return dynamic_cast<T*>(findChild(root, namePath));
}

}  // namespace engine::layout
