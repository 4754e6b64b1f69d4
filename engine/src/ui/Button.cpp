/*
 * A push button built from up to three pictures and an optional title, all children of the widget.
 * The pictures stay loaded side by side; updateLook shows the one that fits the current state and
 * scales and tints it, while updateLayout centres everything and then calls updateLook. Changes of
 * press state or look lead back to updateLook.
 */
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>

namespace engine::ui {

namespace {
// Pictures beneath anything a user adds; the title above them.
constexpr int kPictureZ = -1000;
// One step above the pictures, yet still beneath children added at ordinary depths.
constexpr int kTitleZ = -999;
}  // namespace

Button* Button::create() {
    auto* button = new Button();
    return finishCreate(button, button->init());
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureResType type) {
    Button* button = create();
    if (button) button->loadTextures(normal, pressed, disabled, type);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

// ---- pictures ------------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    normalFile_ = name;
    normal_ = loadPicture(normal_, name, type, kPictureZ);
    // The normal picture gives the button its size until setContentSize is called. The base method
    // is called directly because the override here would mark the size as custom and stop later
    // pictures from changing it.
    if (normal_ && !customSize_) Widget::setContentSize(normal_->getContentSize());
    updateLayout();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    pressedFile_ = name;
    pressed_ = loadPicture(pressed_, name, type, kPictureZ);
    updateLayout();
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    disabledFile_ = name;
    disabled_ = loadPicture(disabled_, name, type, kPictureZ);
    updateLayout();
}

// The disabled picture goes before the pressed one, and a state without its own picture falls back
// to the normal one. The result is null when that is missing too.
Sprite* Button::getShownPicture() const {
    if (showsDisabledLook() && disabled_) return disabled_;
    if (isHighlighted() && pressed_) return pressed_;
    return normal_;
}

void Button::setContentSize(const Size& size) {
    // From here on the pictures are stretched to the button instead of the button following them.
    customSize_ = true;
    Widget::setContentSize(size);
    updateLayout();
}

void Button::updateLayout() {
    const Size& size = getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    for (Sprite* picture : {normal_, pressed_, disabled_}) {
        if (!picture) continue;
        picture->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        picture->setPosition(centre);
    }
    if (title_) title_->setPosition(centre);
    updateLook();
}

void Button::updateLook() {
    Sprite* shown = getShownPicture();
    // The zoom stands in for a missing pressed picture, so a button that has one does not grow.
    const bool zoom = isHighlighted() && !pressed_ && !showsDisabledLook();
    const Size& size = getContentSize();
    for (Sprite* picture : {normal_, pressed_, disabled_}) {
        if (!picture) continue;
        picture->setVisible(picture == shown);
        const Size& own = picture->getContentSize();
        float sx = 1, sy = 1;
        // A 100x30 picture in a 200x60 button gets a scale of 2 both ways. A picture with an empty
        // side keeps 1, which avoids dividing by zero.
        if (customSize_ && own.width > 0 && own.height > 0) {
            sx = size.width / own.width;
            sy = size.height / own.height;
        }
        const float grow = zoom && picture == normal_ ? kPressedZoom : 1.0f;
        picture->setScale(sx * grow, sy * grow);
        // Without a disabled picture a disabled button shows its normal one greyed.
        const bool grey = picture == normal_ && showsDisabledLook() && !disabled_;
        // White is set explicitly to undo an earlier grey when the button is enabled again.
        picture->setColor(grey ? Color3B::GRAY : Color3B::WHITE);
    }
    if (title_) title_->setScale(zoom ? kPressedZoom : 1.0f);
}

void Button::onPressStateChanged() { updateLook(); }
void Button::onLookChanged() { updateLook(); }

// ---- title ------------------------------------------------------------------------------

Label* Button::ensureTitle() {
    // The label is made at first need, from the font, size and colour stored so far.
    if (!title_) {
        title_ = Label::createWithTTF("", titleFontFile_, titleFontSize_);
        title_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        title_->setHorizontalAlignment(TextHAlignment::CENTER);
        title_->setColor(titleColor_);
        addChild(title_, kTitleZ);
        // Centres the new label and gives it the zoom of the current state.
        updateLayout();
    }
    return title_;
}

void Button::setTitleText(const std::string& text) {
    // Clearing a title that was never set does not create a label.
    if (text.empty() && !title_) return;
    ensureTitle()->setString(text);
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

void Button::setTitleColor(const Color3B& color) {
    // Stored even without a label, so that ensureTitle can apply it later; font size and font name
    // work the same way.
    titleColor_ = color;
    if (title_) title_->setColor(color);
}

Color3B Button::getTitleColor() const { return titleColor_; }

void Button::setTitleFontSize(float size) {
    titleFontSize_ = size;
    if (title_) title_->setFontSize(size);
}

float Button::getTitleFontSize() const { return titleFontSize_; }

void Button::setTitleFontName(const std::string& fontFile) {
    // An empty name returns to the default font.
    titleFontFile_ = fontFile.empty() ? std::string(Label::DEFAULT_FONT_FILE) : fontFile;
    if (title_) title_->setFontFile(titleFontFile_);
}

std::string Button::getTitleFontName() const { return titleFontFile_; }

}  // namespace engine::ui
