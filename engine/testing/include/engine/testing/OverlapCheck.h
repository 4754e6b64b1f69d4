// OverlapCheck: looks over the node trees of a shot for layout faults a player would
// see: visible text labels overlapping each other, labels or buttons running past the
// design area, and enabled buttons whose touch another node would take first (a
// swallowing listener asked before the button's own that claims its centre).
//
//   auto found = engine::testing::checkOverlaps({scene, overlay});
//   for (const auto& f : found) if (!engine::testing::excepted(kAllowed, "en_title", f)) …
#pragma once

#include <engine/base/Types.h>

#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace engine::testing {

struct OverlapFinding {
    enum class Kind { LabelsOverlap, PastTheScreen, ButtonCovered };
    Kind kind;
    // Node paths (names from the root, "/"-joined; an unnamed label by its text in quotes).
    // For PastTheScreen, second is empty; for ButtonCovered, first is the button.
    std::string first;
    std::string second;
    // The rectangles in design units, for the report.
    Rect firstRect;
    Rect secondRect;
};

// A design overlap kept on purpose. Patterns match with '*' for any run of characters;
// the two nodes match in either order. An empty second matches a PastTheScreen finding.
struct OverlapException {
    std::string shot;
    std::string first;
    std::string second;
    std::string reason;
};

// Everything found under the roots (drawing order: later roots draw above). The screen
// is the design area the labels and buttons must stay inside.
std::vector<OverlapFinding> checkOverlaps(const std::vector<Node*>& roots,
                                          const Rect& screen = Rect(0, 0, 640, 960));

bool globMatch(const std::string& pattern, const std::string& text);
bool matches(const OverlapException& exception, const std::string& shot,
             const OverlapFinding& finding);
// The first exception that matches, or null.
const OverlapException* excepted(const std::vector<OverlapException>& list, const std::string& shot,
                                 const OverlapFinding& finding);

// One line: kind, the nodes and their rectangles.
std::string describe(const OverlapFinding& finding);
// A node's path as checkOverlaps names it.
std::string nodePath(const Node* node);

}  // namespace engine::testing
