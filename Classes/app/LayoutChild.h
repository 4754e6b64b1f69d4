// LayoutChild: a node a screen or dialog looks up in its layout file, named once
// together with the widget type the code uses it as.
//
// Each screen declares its layout files as structs in its header: kFile, one
// LayoutChild per node it looks up (the member carries the node's own name, so
// the code reads findChild(layout, Layout::btnStart)), and kChildren listing
// them all. The asset tests check every shipped layout against those lists, so a
// renamed node or a retyped widget is caught before the game runs.
#pragma once

#include <engine/layout/LayoutLoader.h>

#include <span>
#include <type_traits>

namespace engine {
class Node;
class Sprite;
namespace ui {
class Button;
class CheckBox;
class ListView;
class Slider;
class Text;
class TextField;
}  // namespace ui
}  // namespace engine

enum class WidgetKind { Node, Sprite, Text, Button, CheckBox, TextField, Slider, ListView };

template <typename T>
constexpr WidgetKind widgetKindOf() {
    if constexpr (std::is_same_v<T, engine::Sprite>)
        return WidgetKind::Sprite;
    else if constexpr (std::is_same_v<T, engine::ui::Text>)
        return WidgetKind::Text;
    else if constexpr (std::is_same_v<T, engine::ui::Button>)
        return WidgetKind::Button;
    else if constexpr (std::is_same_v<T, engine::ui::CheckBox>)
        return WidgetKind::CheckBox;
    else if constexpr (std::is_same_v<T, engine::ui::TextField>)
        return WidgetKind::TextField;
    else if constexpr (std::is_same_v<T, engine::ui::Slider>)
        return WidgetKind::Slider;
    else if constexpr (std::is_same_v<T, engine::ui::ListView>)
        return WidgetKind::ListView;
    else {
        static_assert(std::is_same_v<T, engine::Node>, "a widget type the layouts do not make");
        return WidgetKind::Node;
    }
}

// A child as the asset tests see it: where it is and what it must be.
struct LayoutChildName {
    // "name", or "parent/name" where the code relies on the parent.
    const char* path;
    WidgetKind kind;
};

template <typename T>
struct LayoutChild {
    // The layout file, for log lines.
    const char* file;
    const char* path;
    constexpr operator LayoutChildName() const { return {path, widgetKindOf<T>()}; }
};

// A layout file and the children the code looks up in it.
struct LayoutFileChildren {
    const char* file;
    std::span<const LayoutChildName> children;
};

template <typename Layout>
constexpr LayoutFileChildren childrenOf() {
    return {Layout::kFile, Layout::kChildren};
}

// The child under root, or null when the layout lacks it or it is of another type.
template <typename T>
T* findChild(engine::Node* root, const LayoutChild<T>& child) {
    return engine::layout::findChild<T>(root, child.path);
}
