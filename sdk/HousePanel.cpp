/*
 * Turns a Promotion into what the ad panels need: a headline in the current language, a picture
 * stem, a key for node names and the action behind a tap. The actions go through callHost, which
 * looks up a static method of the host activity over JNI and calls it with one string or with
 * nothing. The label and button helpers build nodes in the game's look, which the callers attach
 * to their own panels.
 */
#include "HousePanel.h"

#include "GameSettings.h"

#include <engine/base/Log.h>
#include <engine/core/Application.h>
#include <engine/platform/Jni.h>
#include <engine/scene/Label.h>
#include <engine/ui/Button.h>

namespace house {

namespace {

bool japanese() {
    return engine::Application::getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// A host-activity method that takes no argument or one string; the host logs
// and shows its own notices, so a missing method is only logged here.
void callHost(const char* method, const char* signature, const char* text) {
    engine::JniMethodInfo info;
    if (!engine::JniHelper::getStaticMethodInfo(info, BELLORY_HOST_ACTIVITY_CLASS, method,
                                                signature)) {
        engine::log("HousePanel: the host has no %s; the promotion does nothing", method);
        return;
    }
    // Only a null pointer selects the call without an argument; an empty string is still passed
    // on. The signature must agree: "(Ljava/lang/String;)V" with text, "()V" without.
    if (text) {
        engine::jstring string = info.env->NewStringUTF(text);
        info.env->CallStaticVoidMethod(info.classID, info.methodID, string);
        // JNI local references otherwise last until control returns to Java, so the string and the
        // class are released here by hand.
        info.env->DeleteLocalRef(string);
    } else {
        info.env->CallStaticVoidMethod(info.classID, info.methodID);
    }
    info.env->DeleteLocalRef(info.classID);
}

}  // namespace

std::string headline(Promotion promotion) {
    switch (promotion) {
        case Promotion::Lond:
            return japanese() ? "ほかのゲーム「LOND」もあそんでね" : "Our other game: LOND";
        case Promotion::Vio:
            return japanese() ? "ほかのゲーム「VIO」もあそんでね" : "Our other game: VIO";
        case Promotion::Ranking:
            return japanese() ? "ランキングで一番をめざそう" : "Top the ranking!";
        case Promotion::Alice:
            return japanese() ? "アリスのゲームはマンタ選択から"
                              : "Alice's game: in the manta selection";
    }
    // Each enumerator returns above, so only a value cast from outside the enum gets here.
    return "";
}

const char* picture(Promotion promotion) {
    switch (promotion) {
        case Promotion::Lond:
            return "btn_lond";
        case Promotion::Vio:
            return "btn_vio";
        case Promotion::Ranking:
            return "btn_menu_ranking";
        case Promotion::Alice:
            return "btn_menu_alice";
    }
    return "";
}

const char* key(Promotion promotion) {
    switch (promotion) {
        case Promotion::Lond:
            return "Lond";
        case Promotion::Vio:
            return "Vio";
        case Promotion::Ranking:
            return "Ranking";
        case Promotion::Alice:
            return "Alice";
    }
    return "";
}

void follow(Promotion promotion) {
    // JNI signature of a method that takes one String and returns void.
    constexpr const char* kBrowser = "(Ljava/lang/String;)V";
    switch (promotion) {
        case Promotion::Lond:
            callHost("openBrowser", kBrowser, BELLORY_URL_LOND_STORE_PAGE);
            break;
        case Promotion::Vio:
            callHost("openBrowser", kBrowser, BELLORY_URL_VIO_STORE_PAGE);
            break;
        case Promotion::Ranking:
            callHost("presentRanking", "()V", nullptr);
            break;
        case Promotion::Alice:
            break;
    }
}

engine::Node* label(const std::string& text, float size, const engine::Vec2& at,
                    const engine::Color3B& color) {
    engine::Label* label = engine::Label::createWithTTF(text, kFont, size);
    // Centred anchor, so the given position is the middle of the text whatever its length in
    // either language.
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(at);
    label->setTextColor(engine::Color4B(color));
    return label;
}

engine::ui::Button* button(const std::string& name, const std::string& stem) {
    engine::ui::Button* button =
        engine::ui::Button::create(stem + ".png", stem + "_on.png", stem + "_off.png");
    button->setName(name);
    return button;
}

}  // namespace house
