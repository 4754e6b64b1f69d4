#include "InputMap.h"

#include "RankingOverlay.h"

#include <engine/core/Director.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Scene.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Slider.h>
#include <engine/ui/TextField.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

namespace desktop {

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 960.0f;
// Controls whose centres differ by less than this share a row in reading order.
constexpr float kRowTolerance = 24.0f;
// The focus a layer starts with, by name, before the first list item and reading order.
constexpr const char* kPreferredFocus[] = {"tfCode",   "btnStart",  "btnNext",  "btnOk",
                                           "btnRetry", "btnButton", "btnClose", "btnExit"};
// Stick holds come from their own sources, so a key and the stick do not end each other's hold.
constexpr InputSource kStickFlag = 0x80000000u;

std::size_t index(Command command) { return static_cast<std::size_t>(command); }

// The content rectangle in design units (the world's axis-aligned bounds).
Rect worldRect(const Node* node) {
    const engine::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
}

Vec2 centreOf(const Rect& r) { return Vec2(r.getMidX(), r.getMidY()); }

bool hasArea(const Node* node) {
    const Rect r = worldRect(node);
    return r.size.width > 1.0f && r.size.height > 1.0f;
}

// The node and every ancestor are visible.
bool shownInTree(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool drawnBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder())
        return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// Children in drawing order: by z, then in the order they were added.
std::vector<Node*> drawOrder(const Node* parent) {
    std::vector<Node*> children(parent->getChildren().begin(), parent->getChildren().end());
    std::stable_sort(children.begin(), children.end(), drawnBefore);
    return children;
}

// f(child) for each child in drawing order. Read every frame while the player
// steers, so children already in order (nearly always) are walked in place.
template <class F>
void forEachInDrawOrder(const Node* parent, F&& f) {
    const auto& children = parent->getChildren();
    if (std::is_sorted(children.begin(), children.end(), drawnBefore)) {
        for (Node* child : children) f(child);
        return;
    }
    for (Node* child : drawOrder(parent)) f(child);
}

engine::ui::ListView* listOf(const Node* node) {
    // An item's parent is the list's inner container.
    const Node* container = node->getParent();
    return container ? dynamic_cast<engine::ui::ListView*>(container->getParent()) : nullptr;
}

bool pressableWidget(const engine::ui::Widget* widget) {
    return widget->isEnabled() && widget->isTouchEnabled() && hasArea(widget);
}

// Pressable, visible controls below root in drawing order. Hidden subtrees
// are skipped whole; a list contributes its items, not what is inside them.
void collectFocusables(Node* root, std::vector<Node*>& out) {
    forEachInDrawOrder(root, [&out](Node* child) {
        if (!child->isVisible()) return;
        if (auto* list = dynamic_cast<engine::ui::ListView*>(child)) {
            for (engine::ui::Widget* item : list->getItems())
                if (item->isVisible() && item->isTouchEnabled() && item->isEnabled())
                    out.push_back(item);
            return;
        }
        if (dynamic_cast<engine::ui::Button*>(child) ||
            dynamic_cast<engine::ui::CheckBox*>(child) ||
            dynamic_cast<engine::ui::TextField*>(child)) {
            if (pressableWidget(static_cast<engine::ui::Widget*>(child))) out.push_back(child);
            return;
        }
        // Controls drawn by hand (the host's own panels) follow the layouts' "btn" prefix.
        if (!dynamic_cast<engine::ui::Widget*>(child) && child->getName().rfind("btn", 0) == 0 &&
            hasArea(child)) {
            out.push_back(child);
            return;
        }
        collectFocusables(child, out);
    });
}

bool hasFocusable(Node* root) {
    std::vector<Node*> found;
    collectFocusables(root, found);
    return !found.empty();
}

// Top to bottom in rows, each row left to right.
void sortReadingOrder(std::vector<Node*>& nodes) {
    std::vector<std::pair<Node*, Vec2>> keyed;
    keyed.reserve(nodes.size());
    for (Node* n : nodes) keyed.emplace_back(n, centreOf(worldRect(n)));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.second.y > b.second.y; });
    auto rowStart = keyed.begin();
    while (rowStart != keyed.end()) {
        auto rowEnd = rowStart;
        while (rowEnd != keyed.end() && rowStart->second.y - rowEnd->second.y < kRowTolerance)
            ++rowEnd;
        std::stable_sort(rowStart, rowEnd,
                         [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
        rowStart = rowEnd;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = keyed[i].first;
}

// The stage's and the Alice game's controls, by the names their layouts give them.
struct PlayControls {
    Node* up = nullptr;
    Node* down = nullptr;
    engine::ui::Slider* slider = nullptr;
    Node* pause = nullptr;
    Node* skip = nullptr;
};

Node* shown(Node* node) { return node && shownInTree(node) && hasArea(node) ? node : nullptr; }

// The five names' nodes: each name's first node breadth first below the scene, as
// layout::findChild finds it, all five in one walk (this runs several times a frame while
// the player steers). Order: spUp, spDown, slider, btnPause, btnSkip.
constexpr std::size_t kPlayControlCount = 5;
void findPlayNodes(engine::Scene* scene, Node* (&found)[kPlayControlCount]) {
    static constexpr std::string_view kNames[kPlayControlCount] = {"spUp", "spDown", "slider",
                                                                   "btnPause", "btnSkip"};
    std::size_t missing = kPlayControlCount;
    static thread_local std::vector<Node*> queue;
    queue.clear();
    queue.push_back(scene);
    for (std::size_t i = 0; i < queue.size() && missing > 0; ++i) {
        for (Node* child : queue[i]->getChildren()) {
            for (std::size_t k = 0; k < kPlayControlCount; ++k) {
                if (!found[k] && child->getName() == kNames[k]) {
                    found[k] = child;
                    --missing;
                }
            }
            // Nothing named below (the stage's shots and krill): nothing to find there.
            if (child->mayHaveNamedBelow()) queue.push_back(child);
        }
    }
}

PlayControls findPlayControls(engine::Scene* scene) {
    PlayControls c;
    if (!scene) return c;
    Node* found[kPlayControlCount] = {};
    findPlayNodes(scene, found);
    c.up = shown(found[0]);
    c.down = shown(found[1]);
    c.slider = dynamic_cast<engine::ui::Slider*>(shown(found[2]));
    c.pause = shown(found[3]);
    c.skip = shown(found[4]);
    return c;
}

engine::ui::Slider* shownSlider(engine::Scene* scene) {
    if (!scene) return nullptr;
    Node* found[kPlayControlCount] = {};
    findPlayNodes(scene, found);
    return dynamic_cast<engine::ui::Slider*>(shown(found[2]));
}

// Whether any control but the skip shows; stops at the first (each costs a world rectangle).
bool showsPlayControls(engine::Scene* scene) {
    if (!scene) return false;
    Node* found[kPlayControlCount] = {};
    findPlayNodes(scene, found);
    return shown(found[3]) || shown(found[0]) || shown(found[1]) ||
           dynamic_cast<engine::ui::Slider*>(shown(found[2]));
}

bool isDirection(Command c) {
    return c == Command::Up || c == Command::Down || c == Command::Left || c == Command::Right;
}

Vec2 directionVector(Command c) {
    switch (c) {
        case Command::Up:
            return Vec2(0, 1);
        case Command::Down:
            return Vec2(0, -1);
        case Command::Left:
            return Vec2(-1, 0);
        default:
            return Vec2(1, 0);
    }
}

}  // namespace

InputMap::InputMap(TouchSink& sink) : sink_(sink) {
    overlayNames_ = {RankingOverlay::kName, "nendInterstitial"};
}

InputMap::~InputMap() = default;

// ---- what the screen shows ----------------------------------------------------------------

Node* InputMap::frontLayer() const {
    engine::Director* director = engine::Director::getInstance();
    if (Node* overlays = director->getNotificationNode()) {
        const std::vector<Node*> children = drawOrder(overlays);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            Node* child = *it;
            if (!child->isVisible()) continue;
            if (std::find(overlayNames_.begin(), overlayNames_.end(), child->getName()) !=
                overlayNames_.end())
                return child;
        }
    }
    engine::Scene* scene = director->getRunningScene();
    if (!scene) return nullptr;

    // The last-drawn dialog with something to press; dialogs inside dialogs included.
    Node* front = nullptr;
    auto visit = [&front](auto& self, const Node* parent) -> void {
        forEachInDrawOrder(parent, [&](Node* node) {
            if (!node->isVisible()) return;
            if (node->getLocalZOrder() >= kDialogZOrder && hasFocusable(node)) front = node;
            // Only a subtree that may hold a dialog is worth the walk.
            if (node->getZOrderBoundBelow() >= kDialogZOrder) self(self, node);
        });
    };
    visit(visit, scene);
    return front ? front : scene;
}

std::vector<Node*> InputMap::focusables() const { return focusablesOf(frontLayer()); }

std::vector<Node*> InputMap::focusablesOf(Node* layer) {
    std::vector<Node*> out;
    if (layer) collectFocusables(layer, out);
    sortReadingOrder(out);
    return out;
}

InputMode InputMap::mode() const { return modeFor(frontLayer()); }

InputMode InputMap::modeFor(Node* layer) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || layer != scene) return InputMode::Menu;
    return showsPlayControls(scene) ? InputMode::Play : InputMode::Menu;
}

// ---- commands -------------------------------------------------------------------------------

void InputMap::press(Command command, InputSource source) {
    std::vector<InputSource>& holders = holders_[index(command)];
    if (std::find(holders.begin(), holders.end(), source) != holders.end()) return;
    holders.push_back(source);
    // A second source on a held command adds nothing.
    if (holders.size() == 1) startCommand(command);
}

void InputMap::release(Command command, InputSource source) {
    std::vector<InputSource>& holders = holders_[index(command)];
    auto it = std::find(holders.begin(), holders.end(), source);
    if (it == holders.end()) return;
    holders.erase(it);
    if (holders.empty()) endCommand(command);
}

bool InputMap::held(Command command) const { return !holders_[index(command)].empty(); }

void InputMap::releaseSource(InputSource source) {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        release(static_cast<Command>(i), source);
        release(static_cast<Command>(i), source | kStickFlag);
    }
    sticks_.erase(source);
}

void InputMap::releaseAll() {
    // The router has cancelled the touches already; only the bookkeeping goes.
    for (auto& holders : holders_) holders.clear();
    for (Hold& hold : holds_) hold = Hold{};
    swallowed_.fill(false);
    sticks_.clear();
    sliderSlot_ = -1;
}

void InputMap::pointerMoved() { highlightShown_ = false; }

void InputMap::setStick(InputSource source, float x, float y) {
    Stick& stick = sticks_[source];
    stick.value = Vec2(x, y);
    // Crossing kStickOn holds a direction; falling under kStickOff lets it go.
    auto track = [&](bool& on, float value, Command command) {
        if (!on && value > kStickOn) {
            on = true;
            press(command, source | kStickFlag);
        } else if (on && value < kStickOff) {
            on = false;
            release(command, source | kStickFlag);
        }
    };
    track(stick.up, y, Command::Up);
    track(stick.down, -y, Command::Down);
    track(stick.right, x, Command::Right);
    track(stick.left, -x, Command::Left);
}

void InputMap::startCommand(Command command) {
    swallowed_[index(command)] = false;
    if (command == Command::Back) {
        sink_.mapBackKey(true);
        return;
    }
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    Node* layer = frontLayer();
    if (modeFor(layer) == InputMode::Play) {
        const PlayControls c = findPlayControls(scene);
        Node* target = nullptr;
        switch (command) {
            case Command::Up:
                target = c.slider ? nullptr : c.up;
                break;
            case Command::Down:
                target = c.slider ? nullptr : c.down;
                break;
            case Command::Pause:
            case Command::PauseOrAccept:
                target = c.pause;
                break;
            case Command::Accept:
                target = c.skip;
                break;
            default:
                break;
        }
        // The slider is driven frame by frame while its direction is held.
        if (target) beginHold(command, centreOf(worldRect(target)));
        return;
    }

    if (command == Command::Pause) return;
    const std::vector<Node*> controls = focusablesOf(layer);
    if (controls.empty()) {
        // Nothing to choose between: a "tap anywhere" layer takes the press itself.
        if (command == Command::Accept || command == Command::PauseOrAccept) {
            Vec2 point(kDesignWidth / 2, kDesignHeight / 2);
            if (layer && layer != scene && hasArea(layer)) point = centreOf(worldRect(layer));
            beginHold(command, point);
        }
        return;
    }
    if (!highlightShown_) {
        // The first command only shows where the focus is.
        highlightShown_ = true;
        ensureFocus(layer);
        swallowed_[index(command)] = true;
        repeatSec_ = 0;
        return;
    }
    ensureFocus(layer);
    if (isDirection(command) || command == Command::Next || command == Command::Previous) {
        moveFocus(command);
        repeatSec_ = 0;
        return;
    }
    if ((command == Command::Accept || command == Command::PauseOrAccept) && focused_) {
        scrollIntoView(focused_);
        beginHold(command, centreOf(worldRect(focused_)));
    }
}

void InputMap::endCommand(Command command) {
    if (command == Command::Back) {
        sink_.mapBackKey(false);
        return;
    }
    swallowed_[index(command)] = false;
    endHold(command);
}

void InputMap::beginHold(Command command, const Vec2& point) {
    Hold& hold = holds_[index(command)];
    if (hold.slot >= 0) sink_.mapTouchEnded(hold.slot, hold.point);
    hold.slot = takeSlot();
    hold.point = point;
    sink_.mapTouchBegan(hold.slot, point);
}

void InputMap::endHold(Command command) {
    Hold& hold = holds_[index(command)];
    if (hold.slot < 0) return;
    const int slot = hold.slot;
    hold.slot = -1;
    // Released where it began, as a tap that does not slide off its control.
    sink_.mapTouchEnded(slot, hold.point);
}

int InputMap::takeSlot() {
    // Slots only need to differ among the map's live touches; a wide cycle is plenty.
    nextSlot_ = (nextSlot_ + 1) % 1024;
    return nextSlot_;
}

// ---- focus ---------------------------------------------------------------------------------

void InputMap::setFocus(Node* node) {
    focused_ = node;
    if (node) scrollIntoView(node);
}

void InputMap::ensureFocus(Node* layer) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (layer != focusedLayer_.get()) {
        // Leaving the scene for a dialog keeps the scene's focus for the way back.
        if (focusedLayer_ && focusedLayer_.get() == scene) sceneFocus_ = focused_;
        if (!focusedLayer_ || focusedLayer_->getScene() != scene) sceneFocus_.reset();
        focusedLayer_ = layer;
        focused_.reset();
    }
    const std::vector<Node*> controls = focusablesOf(layer);
    auto valid = [&](Node* node) {
        return node && std::find(controls.begin(), controls.end(), node) != controls.end();
    };
    if (valid(focused_)) return;
    if (layer == scene && valid(sceneFocus_)) {
        focused_ = sceneFocus_;
        sceneFocus_.reset();
        return;
    }
    focused_.reset();
    if (controls.empty()) return;
    for (const char* name : kPreferredFocus) {
        for (Node* node : controls) {
            if (node->getName() == name) {
                setFocus(node);
                return;
            }
        }
    }
    // A list's selected item, else its first; else the first control read.
    for (Node* node : controls) {
        if (engine::ui::ListView* list = listOf(node)) {
            const long selected = list->getCurSelectedIndex();
            Node* item =
                selected >= 0 ? list->getItem(static_cast<std::size_t>(selected)) : nullptr;
            setFocus(valid(item) ? item : node);
            return;
        }
    }
    setFocus(controls.front());
}

void InputMap::moveFocus(Command command) {
    std::vector<Node*> controls = focusables();
    if (controls.empty() || !focused_) return;
    Node* current = focused_.get();

    if (command == Command::Next || command == Command::Previous) {
        auto it = std::find(controls.begin(), controls.end(), current);
        const long n = static_cast<long>(controls.size());
        long i = it == controls.end() ? 0 : it - controls.begin();
        i = (i + (command == Command::Next ? 1 : n - 1)) % n;
        setFocus(controls[static_cast<std::size_t>(i)]);
        return;
    }

    // Along a list: the neighbouring item, scrolled into view.
    engine::ui::ListView* list = listOf(current);
    if (list) {
        const bool vertical = list->getDirection() == engine::ui::ListView::Direction::VERTICAL;
        const bool along = vertical ? (command == Command::Up || command == Command::Down)
                                    : (command == Command::Left || command == Command::Right);
        if (along) {
            const long step = command == Command::Down || command == Command::Right ? 1 : -1;
            const long next = list->getIndex(static_cast<engine::ui::Widget*>(current)) + step;
            Node* item = next >= 0 ? list->getItem(static_cast<std::size_t>(next)) : nullptr;
            if (item && std::find(controls.begin(), controls.end(), item) != controls.end()) {
                setFocus(item);
                return;
            }
        }
    }

    // Elsewhere: the nearest control that way, straight ahead counting more than aside.
    const Vec2 dir = directionVector(command);
    const Rect from = worldRect(current);
    const Vec2 origin = centreOf(from);
    Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Node* candidate : controls) {
        if (candidate == current) continue;
        engine::ui::ListView* candidateList = listOf(candidate);
        if (candidateList && candidateList == list) continue;
        const Rect r = worldRect(candidate);
        // Items scrolled out of their list are reached along the list, not from outside.
        if (candidateList && !worldRect(candidateList).intersectsRect(r)) continue;
        const Vec2 d = centreOf(r) - origin;
        const float ahead = d.x * dir.x + d.y * dir.y;
        if (ahead <= 1.0f) continue;
        const float aside = std::fabs(d.x * dir.y - d.y * dir.x);
        const float score = ahead + 2.0f * aside;
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    if (!best) return;
    // Into a list: its item nearest the focus, which the scoring found.
    setFocus(best);
}

void InputMap::scrollIntoView(Node* node) {
    engine::ui::ListView* list = listOf(node);
    if (!list) return;
    const Rect view = worldRect(list);
    const Rect item = worldRect(node);
    const bool vertical = list->getDirection() == engine::ui::ListView::Direction::VERTICAL;
    // The offset grows as the items move up (or left) past the list's start.
    float shift = 0;
    if (vertical) {
        if (item.getMaxY() > view.getMaxY())
            shift = -(item.getMaxY() - view.getMaxY());
        else if (item.getMinY() < view.getMinY())
            shift = view.getMinY() - item.getMinY();
    } else {
        if (item.getMinX() < view.getMinX())
            shift = -(view.getMinX() - item.getMinX());
        else if (item.getMaxX() > view.getMaxX())
            shift = item.getMaxX() - view.getMaxX();
    }
    if (shift != 0) list->setScrollOffset(list->getScrollOffset() + shift);
}

// ---- every frame ----------------------------------------------------------------------------

void InputMap::frame(float dtSec) {
    // Idle frames cost nothing: the screen is read only while something is held or shown.
    const bool steering = sliderSlot_ >= 0 || held(Command::Up) || held(Command::Down) ||
                          std::any_of(sticks_.begin(), sticks_.end(),
                                      [](const auto& s) { return s.second.value.y != 0; });
    if (!steering && !highlightShown_) {
        if (highlight_) highlight_->setVisible(false);
        return;
    }
    Node* layer = frontLayer();
    const InputMode current = modeFor(layer);
    if (steering) driveSlider(current == InputMode::Play ? dtSec : 0.0f);

    if (current == InputMode::Menu && highlightShown_) {
        Command heldDirection = Command::Back;  // none
        for (Command c : {Command::Up, Command::Down, Command::Left, Command::Right}) {
            if (held(c) && !swallowed_[index(c)]) heldDirection = c;
        }
        if (heldDirection != Command::Back) {
            const float before = repeatSec_;
            repeatSec_ += dtSec;
            if (repeatSec_ >= kRepeatDelaySec) {
                const int due =
                    static_cast<int>((repeatSec_ - kRepeatDelaySec) / kRepeatIntervalSec);
                const int done =
                    before < kRepeatDelaySec
                        ? -1
                        : static_cast<int>((before - kRepeatDelaySec) / kRepeatIntervalSec);
                for (int i = done; i < due; ++i) moveFocus(heldDirection);
            }
        } else {
            repeatSec_ = 0;
        }
    }
    updateHighlight(layer, current, dtSec);
}

void InputMap::detach() {
    releaseAll();
    if (highlight_) highlight_->removeFromParent();
    highlight_.reset();
    focused_.reset();
    focusedLayer_.reset();
    sceneFocus_.reset();
    highlightShown_ = false;
}

void InputMap::driveSlider(float dtSec) {
    engine::ui::Slider* slider = nullptr;
    if (dtSec > 0) slider = shownSlider(engine::Director::getInstance()->getRunningScene());

    // The stick's deflection sets the rate; keys move at the full rate.
    float rate = 0;
    for (const auto& [source, stick] : sticks_)
        if (std::fabs(stick.value.y) > std::fabs(rate)) rate = stick.value.y;
    if (rate == 0) rate = (held(Command::Up) ? 1.0f : 0.0f) - (held(Command::Down) ? 1.0f : 0.0f);

    auto pointFor = [slider](float percent) {
        const engine::Size size = slider->getContentSize();
        return slider->convertToWorldSpace(Vec2(percent / 100.0f * size.width, size.height / 2));
    };
    if (!slider || rate == 0) {
        // Let go where it is, as a finger lifts.
        if (sliderSlot_ >= 0) {
            sink_.mapTouchEnded(sliderSlot_, slider ? pointFor(sliderPercent_) : Vec2());
            sliderSlot_ = -1;
        }
        return;
    }
    if (sliderSlot_ < 0) {
        sliderPercent_ = static_cast<float>(slider->getPercent());
        sliderSlot_ = takeSlot();
        sink_.mapTouchBegan(sliderSlot_, pointFor(sliderPercent_));
    }
    // The knob's left end climbs: up lowers the percent.
    sliderPercent_ = std::clamp(sliderPercent_ - rate * kSliderPercentPerSec * dtSec, 0.0f, 100.0f);
    sink_.mapTouchMoved(sliderSlot_, pointFor(sliderPercent_));
}

void InputMap::updateHighlight(Node* layer, InputMode current, float dtSec) {
    const bool wanted = highlightShown_ && current == InputMode::Menu;
    if (wanted) ensureFocus(layer);
    if (!wanted || !focused_) {
        if (highlight_) highlight_->setVisible(false);
        return;
    }
    if (!highlight_ || !highlight_->getParent()) {
        highlight_ = engine::DrawNode::create();
        highlight_->setName(kHighlightName);
        hostOverlayRoot()->addChild(highlight_, kHighlightZOrder);
    }
    highlight_->setVisible(true);

    // A rounded ring in the game's colours: navy edge, warm yellow, white inside, breathing gently.
    pulseSec_ = std::fmod(pulseSec_ + dtSec, 1.2f);
    const float glow = 0.5f + 0.5f * std::cos(pulseSec_ / 1.2f * 6.2831853f);
    const Rect r = worldRect(focused_);
    const float pad = 6.0f;
    const Vec2 lo(r.getMinX() - pad, r.getMinY() - pad), hi(r.getMaxX() + pad, r.getMaxY() + pad);
    const float radius = std::min(16.0f, std::min(hi.x - lo.x, hi.y - lo.y) / 2);
    auto ring = [&](float inset, float thickness, const engine::Color4F& color) {
        const Vec2 a(lo.x + inset, lo.y + inset), b(hi.x - inset, hi.y - inset);
        const float rr = std::max(0.0f, radius - inset);
        highlight_->drawSegment({a.x + rr, a.y}, {b.x - rr, a.y}, thickness, color);
        highlight_->drawSegment({a.x + rr, b.y}, {b.x - rr, b.y}, thickness, color);
        highlight_->drawSegment({a.x, a.y + rr}, {a.x, b.y - rr}, thickness, color);
        highlight_->drawSegment({b.x, a.y + rr}, {b.x, b.y - rr}, thickness, color);
        const Vec2 centres[] = {
            {b.x - rr, b.y - rr}, {a.x + rr, b.y - rr}, {a.x + rr, a.y + rr}, {b.x - rr, a.y + rr}};
        constexpr int kSteps = 4;
        for (int corner = 0; corner < 4; ++corner) {
            for (int s = 0; s < kSteps; ++s) {
                const float t0 = (corner + static_cast<float>(s) / kSteps) * 1.5707963f;
                const float t1 = (corner + static_cast<float>(s + 1) / kSteps) * 1.5707963f;
                highlight_->drawSegment(centres[corner] + Vec2(std::cos(t0), std::sin(t0)) * rr,
                                        centres[corner] + Vec2(std::cos(t1), std::sin(t1)) * rr,
                                        thickness, color);
            }
        }
    };
    highlight_->clear();
    // The game's dark outline first, so the ring reads on yellow and orange buttons too.
    ring(-3.0f, 2.0f, engine::Color4F(0.11f, 0.17f, 0.33f, 0.85f));
    ring(0, 4.0f, engine::Color4F(1.0f, 0.78f, 0.16f, 0.75f + 0.25f * glow));
    ring(4.5f, 1.5f, engine::Color4F(1.0f, 1.0f, 1.0f, 0.6f + 0.4f * glow));
}

}  // namespace desktop
