/*
 * Checks a layout in two stages. A recursive walk first gathers the visible labels and the usable
 * buttons with their on-screen rectangles; these lists are then compared with each other, with the
 * screen and with the dispatcher's current listener order. The covered-button stage therefore
 * needs the scene to be running, while the other two need only the trees. Findings carry node
 * paths as text, and the matching functions later compare those paths with the patterns of the
 * allowed exceptions.
 */
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Label.h>
#include <engine/scene/Node.h>
#include <engine/testing/OverlapCheck.h>
#include <engine/ui/Button.h>
#include <engine/ui/Widget.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace engine::testing {

namespace {

// Anti-aliased edges and rounding: a touch of less than this is no overlap.
constexpr float kSlack = 0.5f;

struct Shown {
    Node* node;
    Rect rect;  // in design units, cut by the clipping widgets above it
};

// The shared part must be more than kSlack in both directions. Spans 0 to 100 and 99.6 to 150
// share 0.4 and count as apart; from 99 they share 1 and overlap. Clipping uses the same test, so
// a sliver that thin counts as hidden.
std::optional<Rect> intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX());
    const float y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y1 = std::min(a.getMaxY(), b.getMaxY());
    if (x1 - x0 <= kSlack || y1 - y0 <= kSlack) return std::nullopt;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// A Rect has no angle, so a rotated node is judged by an upright rectangle.
Rect worldRect(const Node* node) {
    const Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
}

bool hasText(const Label* label) {
    const std::string& text = label->getString();
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c != ' ' && c != '\n' && c != '\t'; });
}

// Walks in drawing order; a hidden, flattened or transparent node hides its subtree.
void collect(Node* node, std::optional<Rect> clip, std::vector<Shown>& labels,
             std::vector<Shown>& buttons) {
    if (!node->isVisible() || node->getScaleX() == 0.0f || node->getScaleY() == 0.0f ||
        node->getOpacity() == 0 || node->getDisplayedOpacity() == 0)
        return;
    const Rect own = worldRect(node);
    std::optional<Rect> shown = own;
    // Without a clipping widget above, the whole rectangle counts as shown. A node cut away
    // entirely is not recorded, but its children are still walked unless it clips them, as they
    // may lie outside it.
    if (clip) shown = intersect(own, *clip);
    if (auto* label = dynamic_cast<Label*>(node); label && shown && hasText(label))
        labels.push_back({node, *shown});
    if (auto* button = dynamic_cast<ui::Button*>(node);
        button && shown && button->isEnabled() && button->isTouchEnabled())
        buttons.push_back({node, *shown});
    // The clip is a by-value parameter, so narrowing it affects this widget's subtree and not its
    // siblings. Nested clips add up: inside an outer clip of x 0 to 100, a widget spanning 80 to
    // 160 leaves its children 80 to 100.
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (widget && widget->isClippingEnabled()) {
        if (!shown) return;  // nothing inside can show
        clip = shown;
    }
    for (Node* child : node->getChildren()) collect(child, clip, labels, buttons);
}

// A node counts as under itself.
bool isUnder(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

// Whether the listener's node would claim a touch beginning at p. Widgets say so
// themselves; any other node with a swallowing listener is taken to claim its own area,
// or the whole screen when it has no size (a modal root).
bool claimsAt(EventListener* base, const Vec2& p) {
    // The type test must come first, because the static_cast below relies on it.
    if (base->getType() != EventListener::Type::TouchOneByOne || !base->isEnabled()) return false;
    auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
    Node* node = listener->getSceneGraphNode();
    // The callback is only tested for being set, not called, so the check does not run the game's
    // handlers.
    if (!node || !listener->isSwallowTouches() || !listener->onTouchBegan) return false;
    if (auto* widget = dynamic_cast<ui::Widget*>(node)) return widget->canTakeTouchAt(p);
    const Size& size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return true;
    return worldRect(node).containsPoint(p);
}

}  // namespace

// Climbs from the node to the root, putting each part in front. An unnamed label "Hi" under
// spHeader in an unnamed scene gives spHeader/"Hi". Line breaks in label text become spaces, which
// keeps a report on one line.
std::string nodePath(const Node* node) {
    std::string path;
    for (const Node* n = node; n; n = n->getParent()) {
        std::string part = n->getName();
        if (part.empty()) {
            if (auto* label = dynamic_cast<const Label*>(n)) {
                part = "\"" + label->getString() + "\"";
                std::replace(part.begin(), part.end(), '\n', ' ');
            } else if (!n->getParent()) {
                continue;  // the scene
            } else {
                part = "?";
            }
        }
        path = path.empty() ? part : part + "/" + path;
    }
    return path;
}

// Null roots are skipped. Labels of all roots share one list, so a label in an overlay is also
// compared with those in the scene beneath.
std::vector<OverlapFinding> checkOverlaps(const std::vector<Node*>& roots, const Rect& screen) {
    std::vector<Shown> labels, buttons;
    for (Node* root : roots)
        if (root) collect(root, std::nullopt, labels, buttons);

    std::vector<OverlapFinding> out;
    using Kind = OverlapFinding::Kind;
    // Starting j after i reports each pair once and no label against itself.
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (intersect(labels[i].rect, labels[j].rect))
                out.push_back({Kind::LabelsOverlap, nodePath(labels[i].node),
                               nodePath(labels[j].node), labels[i].rect, labels[j].rect});

    // Works on the clipped rectangle, so text that a scrolling area cuts off is no fault. With the
    // default screen a right edge at 640.4 passes and one at 641 is reported.
    auto past = [&](const Shown& s) {
        const Rect& r = s.rect;
        if (r.getMinX() < screen.getMinX() - kSlack || r.getMaxX() > screen.getMaxX() + kSlack ||
            r.getMinY() < screen.getMinY() - kSlack || r.getMaxY() > screen.getMaxY() + kSlack)
            out.push_back({Kind::PastTheScreen, nodePath(s.node), "", r, screen});
    };
    for (const Shown& s : labels) past(s);
    for (const Shown& s : buttons) past(s);

    Director* director = Director::getInstance();
    if (!director || !director->getEventDispatcher()) return out;
    const std::vector<EventListener*> order =
        director->getEventDispatcher()->touchListenersInOrder();
    for (const Shown& b : buttons) {
        // The middle of the part that shows, which for a half-clipped button differs from its true
        // centre.
        const Vec2 p(b.rect.getMidX(), b.rect.getMidY());
        auto own = std::find_if(order.begin(), order.end(),
                                [&](EventListener* l) { return l->getSceneGraphNode() == b.node; });
        if (own == order.end()) continue;  // not running: it takes no touch at all
        // Only listeners asked before the button's own can take its touch. The button's ancestors
        // and descendants are passed over, so a container around it is not reported as a cover.
        for (auto it = order.begin(); it != own; ++it) {
            Node* other = (*it)->getSceneGraphNode();
            if (!other || isUnder(other, b.node) || isUnder(b.node, other)) continue;
            if (!claimsAt(*it, p)) continue;
            out.push_back(
                {Kind::ButtonCovered, nodePath(b.node), nodePath(other), b.rect, worldRect(other)});
            break;  // the first claimer takes the touch
        }
    }
    return out;
}

// The pattern must match the whole text. On a mismatch the latest '*' takes one more character:
// for "a*c" and "abcc" it first tries to end at the first c, finds text left over, then stretches
// to the second. Earlier stars need no retry, since the latest one can absorb the same characters.
bool globMatch(const std::string& pattern, const std::string& text) {
    // Iterative '*' matching with one backtrack point.
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The finding's kind is not compared, so a pair of patterns excuses an overlap and a covered
// button alike. An empty second pattern does not excuse a pair; that takes "*".
bool matches(const OverlapException& e, const std::string& shot, const OverlapFinding& f) {
    if (!globMatch(e.shot, shot)) return false;
    if (f.second.empty()) return e.second.empty() && globMatch(e.first, f.first);
    if (e.second.empty()) return false;
    return (globMatch(e.first, f.first) && globMatch(e.second, f.second)) ||
           (globMatch(e.first, f.second) && globMatch(e.second, f.first));
}

// The result points into list, so it is valid only while that list lives unchanged.
const OverlapException* excepted(const std::vector<OverlapException>& list, const std::string& shot,
                                 const OverlapFinding& finding) {
    for (const OverlapException& e : list)
        if (matches(e, shot, finding)) return &e;
    return nullptr;
}

std::string describe(const OverlapFinding& f) {
    // Rounds to whole units, so a fault of under one unit may not be visible in the printed
    // numbers.
    auto rect = [](const Rect& r) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%.0f,%.0f %.0fx%.0f)", r.getMinX(), r.getMinY(),
                      r.size.width, r.size.height);
        return std::string(buf);
    };
    switch (f.kind) {
        case OverlapFinding::Kind::LabelsOverlap:
            return "labels overlap: " + f.first + " " + rect(f.firstRect) + " and " + f.second +
                   " " + rect(f.secondRect);
        case OverlapFinding::Kind::PastTheScreen:
            return "past the screen: " + f.first + " " + rect(f.firstRect);
        case OverlapFinding::Kind::ButtonCovered:
            return "button covered: " + f.first + " " + rect(f.firstRect) + " under " + f.second +
                   " " + rect(f.secondRect);
    }
    return "";
}

}  // namespace engine::testing
