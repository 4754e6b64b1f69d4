/*
 * Puts one script page on the screen's nodes; the delay that showPictureAndMusic returns is the
 * one fadeInText expects, so texts follow the picture.
 */
#include "screens/StoryPage.h"

#include "app/RefStory.h"
#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Text.h>

namespace StoryPage {

float showPictureAndMusic(const RefStory& line, engine::Sprite* picture) {
    float delaySec = 0.0f;
    if (!line.getImgId().empty() && picture) {
        // Stopped first, or a fade left over from the previous page would keep changing the
        // opacity set below.
        picture->stopAllActions();
        picture->setTexture(line.getImgId());
        picture->setOpacity(0);
        picture->runAction(engine::FadeIn::create(kFadeSec));
        delaySec = kFadeSec;
    }
    SoundUtil::getInstance().playMusicCue(line.getBgm());
    return delaySec;
}

void fadeInText(engine::ui::Text* label, const std::string& text, float delaySec) {
    if (!label) return;
    // Same here, including a fade still waiting in its delay.
    label->stopAllActions();
    label->setString(text);
    label->setOpacity(0);
    label->runAction(engine::Sequence::create(engine::DelayTime::create(delaySec),
                                              engine::FadeIn::create(kFadeSec)));
}

}  // namespace StoryPage
