// CheckBox: a widget that toggles between selected and unselected on each tap
// (a touch that began on it and is released on it). It shows a background
// picture and, while selected, a cross picture over it; optional pictures
// stand in while pressed and while disabled. A tap fires SELECTED or
// UNSELECTED; setSelected from code fires nothing.
#pragma once

#include <engine/ui/Widget.h>

#include <functional>
#include <string>

namespace engine::ui {

class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using Callback = std::function<void(Ref* sender, EventType type)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& background, const std::string& cross,
                            TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // Empty names leave that state without a picture. The content size follows
    // the background picture (or the cross when there is no background).
    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& name,
                               TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name,
                                       TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name,
                               TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name,
                                       TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name,
                                       TextureResType type = TextureResType::LOCAL);
    Sprite* getBackGroundPicture() const { return background_; }
    Sprite* getCrossPicture() const { return cross_; }

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    void addEventListener(Callback callback) { callback_ = std::move(callback); }

protected:
    CheckBox() = default;

    void onPressStateChanged() override { updateLook(); }
    void onLookChanged() override { updateLook(); }
    void releaseUpEvent() override;

private:
    Sprite* load(Sprite* picture, const std::string& name, TextureResType type, int z);
    void updateLook();

    Sprite* background_ = nullptr;  // children
    Sprite* backgroundSelected_ = nullptr;
    Sprite* cross_ = nullptr;
    Sprite* backgroundDisabled_ = nullptr;
    Sprite* crossDisabled_ = nullptr;
    bool selected_ = false;
    Callback callback_;
};

}  // namespace engine::ui
