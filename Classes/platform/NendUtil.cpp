/*
 * Runs banner and interstitial advertisements through two Nend modules and reacts to the results
 * they post as custom events on the director's dispatcher. An interstitial is only requested at
 * first; it is shown once a load event arrives with status 0, and a show event with status 0 then
 * ends the request by dropping the load and click listeners. No listener handle is kept, so
 * removal goes by event name and takes every listener of that name, whichever call added it.
 */
#include "platform/NendUtil.h"

#include "GameSettings.h"
#include "NendInterstitialModule.h"
#include "NendModule.h"
#include "NendResult.h"

#include <engine/base/Log.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>

namespace {

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// The status of a notification, or nothing when it came without its record.
bool readStatus(engine::EventCustom* event, int& status) {
    // User data is an untyped pointer, so this cast holds only while the sender of these events
    // attaches a NendResult.
    const auto* result = static_cast<const NendResult*>(event->getUserData());
    if (!result) {
        engine::log("NendUtil: %s arrived without its result record; ignored",
                    event->getEventName().c_str());
        // The caller's status stays untouched on this path.
        return false;
    }
    status = result->status;
    return true;
}

}  // namespace

void NendUtil::show_bn(const char* apiKey, const char* spotId) {
    NendModule::createNADViewBottom(apiKey, spotId, true);
    NendModule::showNADView();
    dispatcher()->addCustomEventListener(NendModule::NOTIFICATION, [](engine::EventCustom* event) {
        // Banner events need no answer from the game.
        int status = 0;
        readStatus(event, status);
    });
}

void NendUtil::stop_bn(const char* spotId) { NendModule::hideNADView(spotId); }

void NendUtil::show_bn_main() { show_bn(BELLORY_NEND_BANNER_API_KEY, BELLORY_NEND_BANNER_SPOT_ID); }

void NendUtil::stop_bn_main() { stop_bn(BELLORY_NEND_BANNER_SPOT_ID); }

void NendUtil::show_is(const char* apiKey, const char* spotId) {
    NendInterstitialModule::createNADInterstitial(apiKey, spotId);
    engine::EventDispatcher* events = dispatcher();
    events->addCustomEventListener(NendInterstitialModule::LOAD_RESULT_NOTIFICATION,
                                   [](engine::EventCustom* event) {
                                       int status = 0;
                                       // An event without its record leaves status at its initial
                                       // 0, which would look like success, so the return value has
                                       // to be tested first.
                                       if (readStatus(event, status) && status == 0) {
                                           NendInterstitialModule::showNADInterstitialView();
                                       }
                                   });
    events->addCustomEventListener(NendInterstitialModule::SHOW_RESULT_NOTIFICATION,
                                   [](engine::EventCustom* event) {
                                       int status = 0;
                                       if (readStatus(event, status) && status == 0) {
                                           // Shown: this request is done, a later load result must
                                           // not show it again.
                                           dispatcher()->removeCustomEventListeners(
                                               NendInterstitialModule::LOAD_RESULT_NOTIFICATION);
                                           dispatcher()->removeCustomEventListeners(
                                               NendInterstitialModule::CLICK_RESULT_NOTIFICATION);
                                       }
                                   });
}

void NendUtil::show_is_title() {
    show_is(BELLORY_NEND_TITLE_IS_API_KEY, BELLORY_NEND_TITLE_IS_SPOT_ID);
}

void NendUtil::show_is_result() {
    show_is(BELLORY_NEND_RESULT_IS_API_KEY, BELLORY_NEND_RESULT_IS_SPOT_ID);
}

// No call here stops a load that is under way; its result merely finds no listener left that would
// show the interstitial. The listeners go by name, so this also covers requests from several
// show_is calls.
void NendUtil::removeAd() {
    NendModule::hideNADView();
    engine::EventDispatcher* events = dispatcher();
    events->removeCustomEventListeners(NendInterstitialModule::LOAD_RESULT_NOTIFICATION);
    events->removeCustomEventListeners(NendInterstitialModule::CLICK_RESULT_NOTIFICATION);
}
