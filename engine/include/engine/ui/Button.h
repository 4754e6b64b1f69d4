// Button: a widget showing a normal, a pressed and a disabled picture, with an
// optional title (a Label child centred on it). While a touch is held on it
// the pressed picture shows; without a pressed picture the normal one grows
// slightly instead (kPressedZoom). Its content size follows the normal picture
// until a size is set; then the pictures are stretched to fill it.
#pragma once

#include <engine/scene/Label.h>
#include <engine/ui/Widget.h>

#include <string>

namespace engine::ui {

class Button : public Widget {
public:
    // Scale of the normal picture and title while held, when there is no pressed picture.
    static constexpr float kPressedZoom = 1.1f;

    static Button* create();
    // Empty names leave that state without a picture.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // ---- pictures ----------------------------------------------------------------
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const std::string& getNormalFile() const { return normalFile_; }
    const std::string& getPressedFile() const { return pressedFile_; }
    const std::string& getDisabledFile() const { return disabledFile_; }
    // The picture showing now (null when that state has none).
    Sprite* getShownPicture() const;
    Sprite* getNormalPicture() const { return normal_; }
    Sprite* getPressedPicture() const { return pressed_; }
    Sprite* getDisabledPicture() const { return disabled_; }

    // Kept for layouts; the pictures are stretched as a whole (no nine-slice).
    void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
    bool isScale9Enabled() const { return scale9Enabled_; }

    // ---- title --------------------------------------------------------------------
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    // A font file through FileUtils.
    void setTitleFontName(const std::string& fontFile);
    std::string getTitleFontName() const;
    // Null until a title is set.
    Label* getTitleRenderer() const { return title_; }

    // A size here makes the pictures stretch to it.
    void setContentSize(const Size& size) override;

protected:
    Button() = default;

    void onPressStateChanged() override;
    void onLookChanged() override;

private:
    Label* ensureTitle();
    void updateLayout();
    void updateLook();

    std::string normalFile_, pressedFile_, disabledFile_;
    Sprite* normal_ = nullptr;  // children
    Sprite* pressed_ = nullptr;
    Sprite* disabled_ = nullptr;
    Label* title_ = nullptr;
    bool customSize_ = false;
    bool scale9Enabled_ = false;
    // Title settings kept until the label exists.
    float titleFontSize_ = 14.0f;
    std::string titleFontFile_ = Label::DEFAULT_FONT_FILE;
    Color3B titleColor_ = Color3B::WHITE;
};

}  // namespace engine::ui
