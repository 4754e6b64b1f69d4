/*
 * Turns a JSON layout into a tree of scene nodes and keeps what it can of imperfect input: a field
 * of the wrong type is logged and ignored, a bad child is skipped, and a bad root becomes an empty
 * node. load and loadFromString parse the text and hand the document to buildFrom, which runs a
 * Builder on it. Builder::build works recursively: it picks the kind, reports unknown fields,
 * creates the node, applies the common fields and then builds the children. Log lines take the
 * node's path from nodePath_, which has to follow the recursion. findChild searches a finished
 * tree by names.
 */
#include <engine/base/Json.h>
#include <engine/base/Log.h>
#include <engine/base/Numeric.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Label.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Panel.h>
#include <engine/ui/Slider.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::layout {

namespace {

using Json = rapidjson::Value;
using ui::Widget;

// Deeper trees are cut off (with a log line) so no input can exhaust the stack.
constexpr int kMaxDepth = 64;

// ---- node kinds ---------------------------------------------------------------------

enum class Kind { Node, Sprite, Text, Button, CheckBox, TextField, Slider, ListView, Panel };

struct KindInfo {
    Kind kind;
    const char* name;
    // Fields of this kind, beyond the ones every node has.
    std::vector<std::string_view> fields;
};

// The plain Node must stay first, because build falls back to kKinds[0]. The field lists serve
// only the unknown-field report: a field that a maker reads but its row lacks still takes effect,
// yet is logged as ignored. A new kind needs a row here and a case in Builder::create.
const KindInfo kKinds[] = {
    {Kind::Node, "Node", {}},
    {Kind::Sprite, "Sprite", {"image", "frame", "sheet", "flipX", "flipY"}},
    {Kind::Text,
     "Text",
     {"text", "font", "fontSize", "textColor", "hAlign", "vAlign", "areaSize", "outline"}},
    {Kind::Button, "Button", {"images", "frames", "sheet", "title", "scale9"}},
    {Kind::CheckBox, "CheckBox", {"images", "frames", "sheet", "selected"}},
    {Kind::TextField,
     "TextField",
     {"text", "placeholder", "placeholderColor", "maxLength", "font", "fontSize", "textColor",
      "hAlign", "vAlign", "areaSize"}},
    {Kind::Slider, "Slider", {"images", "frames", "sheet", "percent", "scale9"}},
    {Kind::ListView,
     "ListView",
     {"margin", "direction", "items", "backgroundColor", "backgroundOpacity", "backgroundImage",
      "clipping"}},
    {Kind::Panel, "Panel", {"backgroundColor", "backgroundOpacity", "backgroundImage", "clipping"}},
};

constexpr const char* kCommonFields[] = {
    "type",  "name",   "tag",      "position",     "anchor",  "size",
    "scale", "scaleX", "scaleY",   "rotation",     "visible", "opacity",
    "color", "zOrder", "children", "touchEnabled", "enabled"};

// Matches the exact name, case included, and returns null for an unknown one; the pointer refers
// to the static table.
const KindInfo* findKind(std::string_view name) {
    for (const KindInfo& info : kKinds)
        if (name == info.name) return &info;
    return nullptr;
}

bool isKnownField(const KindInfo& info, std::string_view field) {
    for (const char* f : kCommonFields)
        if (field == f) return true;
    for (std::string_view f : info.fields)
        if (field == f) return true;
    return false;
}

// ---- the builder ----------------------------------------------------------------------

// Builds one layout file; every log line names the file and the node.
class Builder {
public:
    explicit Builder(std::string source) : source_(std::move(source)) {}

    // Returns null only when the value is not an object or lies too deep.
    Node* build(const Json& object, const std::string& path, int depth);

private:
    // ---- typed field readers: nullopt (and a log line) when the field has another type.
    std::optional<std::string> string(const Json& o, const char* key);
    std::optional<bool> boolean(const Json& o, const char* key);
    std::optional<float> number(const Json& o, const char* key);
    std::optional<int> integer(const Json& o, const char* key);
    std::optional<Vec2> pair(const Json& o, const char* key);
    // [r, g, b] or "#rrggbb"; [r, g, b, a] or "#rrggbbaa" when alpha is allowed.
    std::optional<Color4B> colour(const Json& o, const char* key, bool alpha);
    const Json* object(const Json& o, const char* key);
    const Json* array(const Json& o, const char* key);
    std::optional<TextHAlignment> hAlign(const Json& o);
    std::optional<TextVAlignment> vAlign(const Json& o);

    void wrongType(const char* key, const char* expected);
    void note(const std::string& message);

    Node* create(const KindInfo& info, const Json& o);
    void applyCommon(Node* node, Kind kind, const Json& o);
    void buildChildren(Node* node, const Json& o, const std::string& path, int depth);

    void loadSheet(const Json& o);
    // Reads "images" (files) or "frames" (sprite-frame names): the picture per key.
    struct Pictures {
        Widget::TextureResType type = Widget::TextureResType::LOCAL;
        // Points into the parsed document, which must outlive it; null when the node names no
        // pictures.
        const Json* names = nullptr;
        std::string get(Builder& b, const char* key) const;
    };
    Pictures pictures(const Json& o);

    Node* makeSprite(const Json& o);
    Node* makeText(const Json& o);
    Node* makeButton(const Json& o);
    Node* makeCheckBox(const Json& o);
    Node* makeTextField(const Json& o);
    Node* makeSlider(const Json& o);
    void applyPanel(ui::Panel* panel, const Json& o);

    std::string source_;
    // Path of the node being built, used by note. build sets it, and buildChildren puts it back
    // after each child.
    std::string nodePath_;
};

void Builder::note(const std::string& message) {
    log("layout %s: node \"%s\": %s", source_.c_str(), nodePath_.c_str(), message.c_str());
}

void Builder::wrongType(const char* key, const char* expected) {
    note(std::string("field \"") + key + "\" should be " + expected + "; ignored");
}

// Like the other readers, it treats a missing field as normal and says nothing, while a present
// field of another type, JSON null included, is logged. Both give nullopt, on which callers leave
// the node's own default alone.
std::optional<std::string> Builder::string(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    if (!it->value.IsString()) {
        wrongType(key, "a string");
        return std::nullopt;
    }
    // The length is passed along so that a zero character inside the JSON string does not cut it
    // short.
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::optional<bool> Builder::boolean(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    if (!it->value.IsBool()) {
        wrongType(key, "true or false");
        return std::nullopt;
    }
    return it->value.GetBool();
}

std::optional<float> Builder::number(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    if (!it->value.IsNumber() || !std::isfinite(it->value.GetDouble())) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    // A double past the float range does not fit a float: held at its largest.
    return clampToFloat(it->value.GetDouble());
}

std::optional<int> Builder::integer(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    // IsInt also turns away a number written as 3.0 and one outside the int range, so GetInt
    // cannot truncate.
    if (!it->value.IsInt()) {
        wrongType(key, "a whole number");
        return std::nullopt;
    }
    return it->value.GetInt();
}

std::optional<Vec2> Builder::pair(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    const Json& v = it->value;
    // The array and size tests must come first: the elements are indexed only once both are known
    // to exist.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber() ||
        !std::isfinite(v[0].GetDouble()) || !std::isfinite(v[1].GetDouble())) {
        wrongType(key, "an array of two numbers");
        return std::nullopt;
    }
    return Vec2(clampToFloat(v[0].GetDouble()), clampToFloat(v[1].GetDouble()));
}

std::optional<Color4B> Builder::colour(const Json& o, const char* key, bool alpha) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return std::nullopt;
    const Json& v = it->value;
    const char* expected = alpha ? "[r, g, b] or [r, g, b, a] (0-255) or \"#rrggbb[aa]\""
                                 : "[r, g, b] (0-255) or \"#rrggbb\"";
    // Alpha stays at 255 when only three components are given, so such a colour is opaque.
    std::uint8_t c[4] = {255, 255, 255, 255};
    if (v.IsArray()) {
        const unsigned n = v.Size();
        if (n != 3 && !(alpha && n == 4)) {
            wrongType(key, expected);
            return std::nullopt;
        }
        // Out-of-range components are refused, not clamped, and one bad component discards the
        // whole colour.
        for (unsigned i = 0; i < n; ++i) {
            if (!v[i].IsInt() || v[i].GetInt() < 0 || v[i].GetInt() > 255) {
                wrongType(key, expected);
                return std::nullopt;
            }
            c[i] = static_cast<std::uint8_t>(v[i].GetInt());
        }
    } else if (v.IsString()) {
        const std::string_view s(v.GetString(), v.GetStringLength());
        // Checking the length and each digit here means that std::stoi below gets two hex digits
        // every time and cannot throw.
        const bool ok = !s.empty() && s[0] == '#' && (s.size() == 7 || (alpha && s.size() == 9)) &&
                        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos;
        if (!ok) {
            wrongType(key, expected);
            return std::nullopt;
        }
        // Reads two digits per component after the '#'. "#ff8000" gives 255 from offset 1, 128
        // from offset 3 and 0 from offset 5; offset 7 equals the length and ends the loop.
        for (std::size_t i = 0; 1 + 2 * i < s.size(); ++i)
            c[i] = static_cast<std::uint8_t>(
                std::stoi(std::string(s.substr(1 + 2 * i, 2)), nullptr, 16));
    } else {
        wrongType(key, expected);
        return std::nullopt;
    }
    return Color4B(c[0], c[1], c[2], c[3]);
}

// The returned pointer refers to the document and is null for a missing field as well as for a
// wrong type.
const Json* Builder::object(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return nullptr;
    if (!it->value.IsObject()) {
        wrongType(key, "an object");
        return nullptr;
    }
    return &it->value;
}

const Json* Builder::array(const Json& o, const char* key) {
    auto it = o.FindMember(key);
    if (it == o.MemberEnd()) return nullptr;
    if (!it->value.IsArray()) {
        wrongType(key, "an array");
        return nullptr;
    }
    return &it->value;
}

std::optional<TextHAlignment> Builder::hAlign(const Json& o) {
    const auto s = string(o, "hAlign");
    if (!s) return std::nullopt;
    if (*s == "left") return TextHAlignment::LEFT;
    if (*s == "center") return TextHAlignment::CENTER;
    if (*s == "right") return TextHAlignment::RIGHT;
    // An unknown word is handled like a wrong type: it is logged and the alignment stays at its
    // default.
    wrongType("hAlign", "\"left\", \"center\" or \"right\"");
    return std::nullopt;
}

std::optional<TextVAlignment> Builder::vAlign(const Json& o) {
    const auto s = string(o, "vAlign");
    if (!s) return std::nullopt;
    if (*s == "top") return TextVAlignment::TOP;
    if (*s == "center") return TextVAlignment::CENTER;
    if (*s == "bottom") return TextVAlignment::BOTTOM;
    wrongType("vAlign", "\"top\", \"center\" or \"bottom\"");
    return std::nullopt;
}

// ---- pictures ---------------------------------------------------------------------------

void Builder::loadSheet(const Json& o) {
    if (const auto sheet = string(o, "sheet"))
        SpriteFrameCache::getInstance().addSpriteFramesWithFile(*sheet);
}

Builder::Pictures Builder::pictures(const Json& o) {
    // The sheet goes first so that its frames are in the cache before a frame name from this node
    // is used.
    loadSheet(o);
    Pictures p;
    const Json* images = object(o, "images");
    const Json* frames = object(o, "frames");
    if (images && frames) note("both \"images\" and \"frames\" given; using \"frames\"");
    // The type and the names are set together: frame names go with PLIST, while file names keep
    // the default LOCAL.
    if (frames) {
        p.type = Widget::TextureResType::PLIST;
        p.names = frames;
    } else {
        p.names = images;
    }
    return p;
}

// Gives an empty string when there are no pictures, when the key is missing or when its value is
// not a string, so each maker can ask for every state without testing first.
std::string Builder::Pictures::get(Builder& b, const char* key) const {
    if (!names) return {};
    return b.string(*names, key).value_or(std::string());
}

// ---- node kinds ---------------------------------------------------------------------------

Node* Builder::makeSprite(const Json& o) {
    loadSheet(o);
    Sprite* sprite = Sprite::create();
    const auto frame = string(o, "frame");
    const auto image = string(o, "image");
    if (frame && image) note("both \"image\" and \"frame\" given; using \"frame\"");
    // A frame wins over an image, and with neither the sprite stays without a picture, which later
    // lets applyCommon give it a size.
    if (frame) {
        sprite->setSpriteFrame(*frame);
    } else if (image) {
        sprite->setTexture(*image);
    }
    if (const auto flip = boolean(o, "flipX")) sprite->setFlippedX(*flip);
    if (const auto flip = boolean(o, "flipY")) sprite->setFlippedY(*flip);
    return sprite;
}

Node* Builder::makeText(const Json& o) {
    ui::Text* text = ui::Text::create();
    if (const auto font = string(o, "font")) text->setFontName(*font);
    if (const auto size = number(o, "fontSize")) text->setFontSize(*size);
    if (const auto c = colour(o, "textColor", true)) text->setTextColor(*c);
    if (const auto h = hAlign(o)) text->setTextHorizontalAlignment(*h);
    if (const auto v = vAlign(o)) text->setTextVerticalAlignment(*v);
    if (const auto area = pair(o, "areaSize")) text->setTextAreaSize({area->x, area->y});
    if (const Json* outline = object(o, "outline")) {
        // value_or covers both a missing and a mistyped field, so an empty "outline" object still
        // gives a black outline of size 1.
        const Color4B c = colour(*outline, "color", true).value_or(Color4B::BLACK);
        text->enableOutline(c, integer(*outline, "size").value_or(1));
    }
    if (const auto s = string(o, "text")) text->setString(*s);
    return text;
}

Node* Builder::makeButton(const Json& o) {
    ui::Button* button = ui::Button::create();
    const Pictures p = pictures(o);
    // One type covers all the states, because a node takes its pictures either from files or from
    // frames, not from a mix.
    button->loadTextures(p.get(*this, "normal"), p.get(*this, "pressed"), p.get(*this, "disabled"),
                         p.type);
    if (const auto scale9 = boolean(o, "scale9")) button->setScale9Enabled(*scale9);
    if (const Json* title = object(o, "title")) {
        if (const auto font = string(*title, "font")) button->setTitleFontName(*font);
        if (const auto size = number(*title, "fontSize")) button->setTitleFontSize(*size);
        // Alpha is not allowed here, since the title colour takes three components; a colour given
        // with four is logged and ignored.
        if (const auto c = colour(*title, "color", false))
            button->setTitleColor({c->r, c->g, c->b});
        if (const auto s = string(*title, "text")) button->setTitleText(*s);
    }
    return button;
}

Node* Builder::makeCheckBox(const Json& o) {
    ui::CheckBox* box = ui::CheckBox::create();
    const Pictures p = pictures(o);
    box->loadTextures(p.get(*this, "background"), p.get(*this, "backgroundSelected"),
                      p.get(*this, "cross"), p.get(*this, "backgroundDisabled"),
                      p.get(*this, "crossDisabled"), p.type);
    if (const auto selected = boolean(o, "selected")) box->setSelected(*selected);
    return box;
}

Node* Builder::makeTextField(const Json& o) {
    ui::TextField* field = ui::TextField::create();
    if (const auto font = string(o, "font")) field->setFontName(*font);
    if (const auto size = number(o, "fontSize")) field->setFontSize(*size);
    if (const auto c = colour(o, "textColor", true)) field->setTextColor(*c);
    if (const auto c = colour(o, "placeholderColor", true)) field->setPlaceHolderColor(*c);
    if (const auto h = hAlign(o)) field->setTextHorizontalAlignment(*h);
    if (const auto v = vAlign(o)) field->setTextVerticalAlignment(*v);
    if (const auto area = pair(o, "areaSize")) field->setTextAreaSize({area->x, area->y});
    // Zero means no limit and leaves the field as created. Only a positive value turns the limit
    // on, and this also makes the cast to an unsigned size lossless.
    if (const auto max = integer(o, "maxLength")) {
        if (*max > 0) {
            field->setMaxLengthEnabled(true);
            field->setMaxLength(static_cast<std::size_t>(*max));
        } else if (*max < 0) {
            wrongType("maxLength", "0 (no limit) or a positive number of characters");
        }
    }
    if (const auto s = string(o, "placeholder")) field->setPlaceHolder(*s);
    if (const auto s = string(o, "text")) field->setString(*s);
    return field;
}

Node* Builder::makeSlider(const Json& o) {
    ui::Slider* slider = ui::Slider::create();
    const Pictures p = pictures(o);
    slider->loadBarTexture(p.get(*this, "bar"), p.type);
    slider->loadProgressBarTexture(p.get(*this, "progress"), p.type);
    slider->loadSlidBallTextures(p.get(*this, "ball"), p.get(*this, "ballPressed"),
                                 p.get(*this, "ballDisabled"), p.type);
    if (const auto scale9 = boolean(o, "scale9")) slider->setScale9Enabled(*scale9);
    if (const auto percent = integer(o, "percent")) {
        if (*percent < 0 || *percent > 100) note("field \"percent\" is outside 0-100; clamped");
        slider->setPercent(*percent);
    }
    return slider;
}

// Reads the background and clipping fields that a Panel and a ListView have in common.
void Builder::applyPanel(ui::Panel* panel, const Json& o) {
    if (const auto c = colour(o, "backgroundColor", false))
        panel->setBackGroundColor({c->r, c->g, c->b});
    if (const auto a = integer(o, "backgroundOpacity")) {
        if (*a < 0 || *a > 255) note("field \"backgroundOpacity\" is outside 0-255; clamped");
        // The clamp must come before the narrowing cast: 300 cast straight to eight bits would
        // wrap to 44, but clamped first it gives 255.
        panel->setBackGroundColorOpacity(static_cast<std::uint8_t>(std::clamp(*a, 0, 255)));
    }
    if (const auto image = string(o, "backgroundImage")) panel->setBackGroundImage(*image);
    if (const auto clip = boolean(o, "clipping")) panel->setClippingEnabled(*clip);
}

Node* Builder::create(const KindInfo& info, const Json& o) {
    switch (info.kind) {
        case Kind::Node:
            return Node::create();
        case Kind::Sprite:
            return makeSprite(o);
        case Kind::Text:
            return makeText(o);
        case Kind::Button:
            return makeButton(o);
        case Kind::CheckBox:
            return makeCheckBox(o);
        case Kind::TextField:
            return makeTextField(o);
        case Kind::Slider:
            return makeSlider(o);
        case Kind::ListView: {
            ui::ListView* list = ui::ListView::create();
            applyPanel(list, o);
            if (const auto margin = number(o, "margin")) list->setItemsMargin(*margin);
            if (const auto dir = string(o, "direction")) {
                if (*dir == "vertical")
                    list->setDirection(ui::ListView::Direction::VERTICAL);
                else if (*dir == "horizontal")
                    list->setDirection(ui::ListView::Direction::HORIZONTAL);
                else
                    wrongType("direction", "\"vertical\" or \"horizontal\"");
            }
            return list;
        }
        case Kind::Panel: {
            ui::Panel* panel = ui::Panel::create();
            applyPanel(panel, o);
            return panel;
        }
    }
    // Reached only by a Kind that has no case above; it then becomes a plain Node.
    return Node::create();
}

// Applies the fields that are not tied to one kind. It has to run after create, because the size
// rule looks at the sprite's picture and must come after "areaSize".
void Builder::applyCommon(Node* node, Kind kind, const Json& o) {
    if (const auto tag = integer(o, "tag")) node->setTag(*tag);
    if (const auto anchor = pair(o, "anchor")) node->setAnchorPoint(*anchor);
    if (const auto size = pair(o, "size")) {
        // Negative sides are held at 0.
        const Size s(std::max(0.0f, size->x), std::max(0.0f, size->y));
        auto* sprite = dynamic_cast<Sprite*>(node);
        // For the two text kinds "size" sets the same area as "areaSize". The maker has already
        // applied that one, so "size" wins when both are given.
        if (kind == Kind::Text) {
            static_cast<ui::Text*>(node)->setTextAreaSize(s);
        } else if (kind == Kind::TextField) {
            static_cast<ui::TextField*>(node)->setTextAreaSize(s);
        } else if (sprite && sprite->getTexture()) {
            note(
                "field \"size\" is ignored on a sprite with a picture (its picture sets it; "
                "use scale)");
        } else {
            node->setContentSize(s);
        }
    }
    // The common scale comes first so that "scaleX" or "scaleY" can still change one axis: scale 2
    // with scaleX 3 ends as 3 by 2.
    if (const auto s = number(o, "scale")) node->setScale(*s);
    if (const auto sx = number(o, "scaleX")) node->setScaleX(*sx);
    if (const auto sy = number(o, "scaleY")) node->setScaleY(*sy);
    if (const auto rotation = number(o, "rotation")) node->setRotation(*rotation);
    if (const auto position = pair(o, "position")) node->setPosition(*position);
    if (const auto visible = boolean(o, "visible")) node->setVisible(*visible);
    if (const auto opacity = integer(o, "opacity")) {
        if (*opacity < 0 || *opacity > 255) note("field \"opacity\" is outside 0-255; clamped");
        // Clamped before the cast for the same reason as the panel's opacity: -1 would otherwise
        // turn into 255, fully opaque.
        node->setOpacity(static_cast<std::uint8_t>(std::clamp(*opacity, 0, 255)));
    }
    if (const auto c = colour(o, "color", false)) node->setColor({c->r, c->g, c->b});
    if (const auto z = integer(o, "zOrder")) node->setLocalZOrder(*z);

    const bool touchField = o.HasMember("touchEnabled") || o.HasMember("enabled");
    auto* widget = dynamic_cast<Widget*>(node);
    // Looks only at whether the fields are present, so on a plain Node or a Sprite one line is
    // logged whatever their values are.
    if (touchField && !widget) {
        note("\"touchEnabled\" and \"enabled\" apply to widgets only; ignored");
    } else if (widget) {
        if (const auto touch = boolean(o, "touchEnabled")) widget->setTouchEnabled(*touch);
        if (const auto enabled = boolean(o, "enabled")) widget->setEnabled(*enabled);
    }
}

// Builds the entries of "children" and, for a ListView, of "items". Children come first whichever
// the JSON lists first, and entries keep their array order.
void Builder::buildChildren(Node* node, const Json& o, const std::string& path, int depth) {
    // Null unless the node is a ListView; the check on items below relies on that.
    auto* list = dynamic_cast<ui::ListView*>(node);
    for (const char* key : {"children", "items"}) {
        const bool items = std::string_view(key) == "items";
        if (items && !list) continue;  // reported by build()
        const Json* children = array(o, key);
        if (!children) continue;
        for (unsigned i = 0; i < children->Size(); ++i) {
            const Json& c = (*children)[i];
            // For an entry that is not an object this is an empty iterator. It is never read,
            // because the next test checks IsObject first.
            const auto name = c.IsObject() ? c.FindMember("name") : Json::ConstMemberIterator();
            const bool named = c.IsObject() && name != c.MemberEnd() && name->value.IsString() &&
                               name->value.GetStringLength() > 0;
            // Extends the path used in log lines by the child's name, or by its index when it has
            // none: the third unnamed child of "menu" becomes "menu/[2]".
            std::string childPath = path;
            childPath += '/';
            if (named) {
                childPath += name->value.GetString();
            } else {
                childPath += '[';
                childPath += std::to_string(i);
                childPath += ']';
            }
            // Entries that are not objects are passed on too, so that build logs them under their
            // own path.
            Node* child = build(c, childPath, depth + 1);
            // The recursion leaves nodePath_ at the child or at something below it; without this,
            // a later note about this node would name the wrong one.
            nodePath_ = path;
            if (!child) continue;
            if (!items) {
                node->addChild(child);
                continue;
            }
            // A list item must be one widget; anything else is wrapped in a panel.
            auto* item = dynamic_cast<Widget*>(child);
            if (!item) {
                ui::Panel* wrap = ui::Panel::create();
                wrap->setContentSize(child->getContentSize());
                // Placing the child at its own anchor point lines its lower left corner up with
                // the panel's. A 100x40 node anchored at its middle goes to (50, 20) and exactly
                // fills the panel. The "position" given in the layout is replaced by this.
                child->setPosition(child->getAnchorPointInPoints());
                wrap->addChild(child);
                item = wrap;
            }
            list->pushBackCustomItem(item);
        }
    }
}

// Builds one node and everything below it. The order matters: the kind's own fields, then the
// common ones that may override them, then the children.
Node* Builder::build(const Json& o, const std::string& path, int depth) {
    // Set before the first check, as even the notes about a skipped node need its path.
    nodePath_ = path;
    if (!o.IsObject()) {
        note("a node must be a JSON object; skipped");
        return nullptr;
    }
    // The root has depth 0, so nodes at depth 64 are still built and those at 65 are dropped along
    // with all they contain, while their ancestors stay.
    if (depth > kMaxDepth) {
        note("nested deeper than " + std::to_string(kMaxDepth) + " levels; skipped");
        return nullptr;
    }
    // Used when "type" is missing or is not a string.
    const KindInfo* info = &kKinds[0];
    if (const auto type = string(o, "type")) {
        info = findKind(*type);
        if (!info) {
            note("unknown type \"" + *type + "\"; made a plain Node");
            info = &kKinds[0];
        }
    }
    // Handled apart from the other fields to give a clearer message; the loop below then passes
    // over "items" so that it is not reported twice.
    if (o.HasMember("items") && info->kind != Kind::ListView)
        note("\"items\" belong to a ListView; ignored");
    // This pass only reports. Unknown fields are ignored simply because no reader asks for them.
    for (auto it = o.MemberBegin(); it != o.MemberEnd(); ++it) {
        const std::string_view field(it->name.GetString(), it->name.GetStringLength());
        if (!isKnownField(*info, field) && field != "items")
            note("unknown field \"" + std::string(field) + "\" for a " + info->name + "; ignored");
    }

    Node* node = create(*info, o);
    if (const auto name = string(o, "name")) node->setName(*name);
    applyCommon(node, info->kind, o);
    buildChildren(node, o, path, depth);
    return node;
}

// The loaders return this in place of null, so their callers always get a node.
Node* emptyNode() { return Node::create(); }

// Finds the nearest descendant with this name; the root itself is never matched. On the same
// level, the one reached first in child order wins.
Node* findBelow(Node* root, std::string_view name) {
    // Breadth first. The desktop host looks controls up every frame of play, so the
    // queue keeps its storage.
    static thread_local std::vector<Node*> queue;
    // Old pointers from the previous search may still be in the queue and could refer to destroyed
    // nodes, so it is emptied before use.
    queue.clear();
    queue.push_back(root);
    // Goes by index because push_back may move the queue's storage, which would invalidate an
    // iterator.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for (Node* child : queue[i]->getChildren()) {
            if (child->getName() == name) return child;
            queue.push_back(child);
        }
    }
    return nullptr;
}

// A node is two JSON levels (its object and its children array): room well past the
// node cut, so a deep tree meets that cut (and keeps its top) before the parse refuses it.
constexpr json::Limits kJsonLimits{FileUtils::kMaxDataFileBytes, 4u * kMaxDepth};

// Shared last step of both loaders. The document has to stay alive during the build, since the
// Builder reads from it by pointer.
Node* buildFrom(const rapidjson::Document& doc, const std::string& sourceName) {
    if (!doc.IsObject()) {
        log("layout %s: the root must be a JSON object (a node); using an empty node",
            sourceName.c_str());
        return emptyNode();
    }
    Builder builder(sourceName);
    const auto name = doc.FindMember("name");
    // The root's name starts each path in the log; a root without a string name appears as
    // "(root)".
    const std::string rootPath =
        name != doc.MemberEnd() && name->value.IsString() ? name->value.GetString() : "(root)";
    Node* root = builder.build(doc, rootPath, 0);
    return root ? root : emptyNode();
}

}  // namespace

Node* loadFromString(const std::string& json, const std::string& sourceName) {
    rapidjson::Document doc;
    // A text that does not parse is logged by the reader: an empty node.
    if (!engine::json::parse(json, doc, sourceName, kJsonLimits)) return emptyNode();
    return buildFrom(doc, sourceName);
}

Node* load(const std::string& fileName) {
    FileUtils& files = FileUtils::getInstance();
    // The path is looked up here so that a missing file gets its own message; the reading itself
    // is done by name.
    const std::string path = files.fullPathForFilename(fileName);
    if (path.empty()) {
        log("layout %s: file not found in the search paths; using an empty node", fileName.c_str());
        return emptyNode();
    }
    rapidjson::Document doc;
    if (!json::readFile(fileName, doc, kJsonLimits)) return emptyNode();
    return buildFrom(doc, fileName);
}

// Follows a path of names separated by '/'. Each name may lie at any depth below the previous
// match, so "panel/ok" finds the first "panel" and then the nearest "ok" under it. There is no
// going back: if that panel has no "ok", the result is null even when another panel has one.
Node* findChild(Node* root, const std::string& namePath) {
    if (!root) return nullptr;
    Node* current = root;
    const std::string_view path(namePath);
    std::size_t start = 0;
    while (current) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        // Empty parts are skipped, so "/panel//ok" means the same as "panel/ok". A name that is
        // not found makes current null, which ends the loop.
        if (end > start) current = findBelow(current, path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // An empty path, or one made only of slashes, never leaves the root and so counts as not
    // found.
    return current == root ? nullptr : current;
}

}  // namespace engine::layout
