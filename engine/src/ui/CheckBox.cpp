/*
 * A box that switches between ticked and unticked at each completed press. Up to five pictures are
 * loaded as children, and updateLook leaves at most one background and one cross visible, chosen
 * from the disabled, highlighted and selected states. The picture loaders share load, which sizes
 * the box and centres the pictures, and then refresh the look.
 */
#include <engine/base/RefPtr.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/CheckBox.h>

namespace engine::ui {

namespace {
// Backgrounds lie one step beneath the crosses, and both beneath children at ordinary depths.
constexpr int kBackgroundZ = -1001;
constexpr int kCrossZ = -1000;
}  // namespace

CheckBox* CheckBox::create() {
    auto* box = new CheckBox();
    return finishCreate(box, box->init());
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross,
                           TextureResType type) {
    CheckBox* box = create();
    if (box) box->loadTextures(background, "", cross, "", "", type);
    return box;
}

bool CheckBox::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

Sprite* CheckBox::load(Sprite* picture, const std::string& name, TextureResType type, int z) {
    picture = loadPicture(picture, name, type, z);
    // The background decides the size; the cross does so only while there is no background.
    if (Sprite* sizer = background_ ? background_ : cross_) setContentSize(sizer->getContentSize());
    const Size& size = getContentSize();
    // The new picture is listed by itself because the caller stores it in its member only after
    // this returns.
    for (Sprite* p :
         {background_, backgroundSelected_, cross_, backgroundDisabled_, crossDisabled_, picture}) {
        if (!p) continue;
        p->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        p->setPosition(size.width / 2, size.height / 2);
    }
    return picture;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
    // The background comes first: the loads after it then take the box's size from it and centre
    // all pictures again.
    loadTextureBackGround(background, type);
    loadTextureBackGroundSelected(backgroundSelected, type);
    loadTextureFrontCross(cross, type);
    loadTextureBackGroundDisabled(backgroundDisabled, type);
    loadTextureFrontCrossDisabled(crossDisabled, type);
}

void CheckBox::loadTextureBackGround(const std::string& name, TextureResType type) {
    background_ = load(background_, name, type, kBackgroundZ);
    updateLook();
}

void CheckBox::loadTextureBackGroundSelected(const std::string& name, TextureResType type) {
    backgroundSelected_ = load(backgroundSelected_, name, type, kBackgroundZ);
    updateLook();
}

void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType type) {
    cross_ = load(cross_, name, type, kCrossZ);
    updateLook();
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& name, TextureResType type) {
    backgroundDisabled_ = load(backgroundDisabled_, name, type, kBackgroundZ);
    updateLook();
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType type) {
    crossDisabled_ = load(crossDisabled_, name, type, kCrossZ);
    updateLook();
}

void CheckBox::updateLook() {
    const bool disabled = showsDisabledLook();
    // The "selected" background is shown while the box is pressed, not while it is ticked. The
    // disabled one goes before it, and the plain background serves when the fitting picture is
    // missing.
    Sprite* back = background_;
    if (disabled && backgroundDisabled_)
        back = backgroundDisabled_;
    else if (isHighlighted() && backgroundSelected_)
        back = backgroundSelected_;
    Sprite* front = disabled && crossDisabled_ ? crossDisabled_ : cross_;
    for (Sprite* p : {background_, backgroundSelected_, backgroundDisabled_})
        if (p) p->setVisible(p == back);
    // No cross shows while the box is unticked, whatever the other states are.
    for (Sprite* p : {cross_, crossDisabled_})
        if (p) p->setVisible(selected_ && p == front);
}

void CheckBox::setSelected(bool selected) {
    // Setting the same state again does nothing. A real change made through this method does not
    // run the callback; only a press does.
    if (selected == selected_) return;
    selected_ = selected;
    updateLook();
}

void CheckBox::releaseUpEvent() {
    // Switched before the callback runs, so the handler already sees the new state.
    setSelected(!selected_);
    if (!callback_) return;
    // The handler may drop the last other reference to this box, or set another callback while it
    // runs. The reference and the copy keep both alive until the call returns.
    RefPtr<CheckBox> hold(this);
    Callback callback = callback_;
    callback(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
}

}  // namespace engine::ui
