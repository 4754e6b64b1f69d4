/*
 * Builds the share text and hands it, or a web address, to static Java methods of the host
 * activity. tweet looks its method up directly and can therefore return whether it was found,
 * while openBrowser leaves the lookup to JniUtil::callVoid.
 */
#include "platform/SnsInterface.h"

#include "GameSettings.h"
#include "platform/JniUtil.h"

#include <engine/base/Log.h>
#include <engine/scene/TextureCache.h>

namespace {

constexpr const char* kHost = BELLORY_HOST_ACTIVITY_CLASS;

}  // namespace

// Null text counts as empty, and the message then starts with the blank before the hashtag.
std::string SnsInterface::shareMessage(const char* text) {
    // "%s %s %s      ": text, hashtag, page, then six blanks.
    std::string message = text ? text : "";
    message += " #BELLORY ";
    message += BELLORY_URL_MAKER_PAGE;
    message += "      ";
    return message;
}

bool SnsInterface::tweet(const char* text, const char* imagePath) {
    if (!text || !imagePath) return false;
    // Every capture rewrites the same file: a cached copy would show the old picture.
    engine::TextureCache::getInstance().removeTextureForKey(imagePath);
    const std::string message = shareMessage(text);
    engine::JniMethodInfo info;
    if (!engine::JniHelper::getStaticMethodInfo(info, kHost, "tweet",
                                                "(Ljava/lang/String;Ljava/lang/String;)V")) {
        return false;
    }
    {
        // The braces end both string wrappers before the class reference is released; the Java
        // call uses their handles and has to stay inside.
        const JniUtil::LocalString jmessage(info.env, message.c_str());
        const JniUtil::LocalString jpath(info.env, imagePath);
        info.env->CallStaticVoidMethod(info.classID, info.methodID, jmessage.get(), jpath.get());
    }
    info.env->DeleteLocalRef(info.classID);
    return true;
}

void SnsInterface::openBrowser(const char* url) {
    if (!url) {
        engine::log("SnsInterface: openBrowser without an address; nothing opened");
        return;
    }
    JniUtil::callVoid({kHost, "openBrowser", "(Ljava/lang/String;)V"}, url);
}
