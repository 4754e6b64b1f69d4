/*
 * Holds the game's shared data and saved progress, and builds dialogs and the start scene from
 * them. load has to run before the lists or the run status are used: it fills them from JSON
 * files, where readRecords checks each element before a record is made of it. Settings, unlocks
 * and scores are not cached here; their methods go to the key-value store on each call. Dialogs
 * are loaded from layouts, have their buttons wired and then open through presentDialog. A ranking
 * name typed in one is saved once the host's answer reaches onRankingSignup.
 */
#include "app/GameManager.h"

#include "GameSettings.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "platform/LobiInterface.h"
#include "platform/SnsInterface.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"

#include <engine/base/Json.h>
#include <engine/base/Log.h>
#include <engine/base/Numeric.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/platform/UserDefault.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/Scene.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// ---- saved keys ------------------------------------------------------------------------

constexpr const char* kKeyBgmVolumeFlag = "bgmVolumeFlag";
// These strings are the names the values are saved under. Changing one cuts players off from what
// they have saved, and the matching getter falls back to its default.
constexpr const char* kKeySeVolumeFlag = "seVolumeFlag";
constexpr const char* kKeyAppFirst = "appFirst";
constexpr const char* kKeyAllOkiami = "all_okiami";
constexpr const char* kKeyPlayCnt = "playCnt";
constexpr const char* kKeyReviewClick = "reviewClick";
constexpr const char* kKeyRankingName = "rankingName";
constexpr const char* kKeyMaxTime = "maxTime";
constexpr const char* kKeyMaxCard7Cnt = "maxCard7Cnt";
constexpr const char* kKeyAliceHiscore = "aliceHiscore";

engine::UserDefault& store() { return engine::UserDefault::getInstance(); }

// "%s_released" / "%s_hiscore" filled with the manta's id.
std::string releasedKey(const RefManta& manta) { return manta.getMantaId() + "_released"; }
// The manta's id is part of the key, so changing an id in the data file leaves that manta's unlock
// and high score behind under the old name.
std::string hiscoreKey(const RefManta& manta) { return manta.getMantaId() + "_hiscore"; }

// Shared guard of the methods that take a manta. operation only names the caller in the log; on
// false the caller must not dereference the pointer.
bool checkManta(const RefManta* manta, const char* operation) {
    if (manta) return true;
    engine::log("GameManager::%s: no manta given; nothing read or written", operation);
    return false;
}

// ---- data files ------------------------------------------------------------------------

enum class FieldKind { String, Int, Number };

// One requirement on a data file element: the key must be present and its value must be of this
// kind.
struct Field {
    const char* key;
    FieldKind kind;
};

const char* describe(FieldKind kind) {
    switch (kind) {
        case FieldKind::String:
            return "a string";
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Number:
            return "a number";
    }
    return "?";
}

// IsInt accepts only whole numbers that fit 32 bits, so 3.5 fails as Int. IsNumber accepts both 3
// and 3.5, so a Number field may be written without a decimal point.
bool hasKind(const rapidjson::Value& value, FieldKind kind) {
    switch (kind) {
        case FieldKind::String:
            return value.IsString();
        case FieldKind::Int:
            return value.IsInt();
        case FieldKind::Number:
            return value.IsNumber();
    }
    return false;
}

// Every key of the file's schema, in the order the records take them.
constexpr Field kStoryFields[] = {
    {"imgId", FieldKind::String},  {"bgm", FieldKind::String},     {"textJp", FieldKind::String},
    {"textEg", FieldKind::String}, {"eventId", FieldKind::String}, {"time", FieldKind::Number},
};
// Every key loadManta reads must be listed here, since the readers below look keys up without
// checking. A key added there but not here would be read from elements that lack it.
constexpr Field kMantaFields[] = {
    {"mantaId", FieldKind::String}, {"imgId", FieldKind::String},  {"code", FieldKind::String},
    {"name", FieldKind::String},    {"detail", FieldKind::String}, {"okiami", FieldKind::Int},
    {"powerMax", FieldKind::Int},   {"hit", FieldKind::Number},    {"weight", FieldKind::Number},
    {"cure", FieldKind::Int},       {"speedMax", FieldKind::Int},
};

// Relies on readRecords having checked that the key exists and holds a string. Passing the length
// keeps text after an embedded null character.
std::string text(const rapidjson::Value& element, const char* key) {
    const rapidjson::Value& v = element[key];
    return std::string(v.GetString(), v.GetStringLength());
}
int integer(const rapidjson::Value& element, const char* key) { return element[key].GetInt(); }
// Reads as double, which also works for a value written as an integer, then brings it into float
// range, because converting an out-of-range double to float is undefined.
float number(const rapidjson::Value& element, const char* key) {
    return engine::clampToFloat(element[key].GetDouble());
}

// Reads file and calls fill(element) for every element of the root's array
// member that has each field with its type. A file that cannot be read or parsed
// adds nothing; an element that does not fit is skipped. Both are logged.
template <std::size_t N, typename Fill>
void readRecords(const char* file, const char* arrayName, const Field (&fields)[N], Fill fill) {
    if (!file) {
        engine::log("GameManager: no data file name given");
        return;
    }
    // A file that is missing, too big or does not parse is logged by the reader.
    rapidjson::Document doc;
    if (!engine::json::readFile(file, doc)) return;
    // FindMember may only be called on an object, so the root's type is checked first. A file
    // whose root is a bare array is turned away here.
    if (!doc.IsObject()) {
        engine::log("GameManager: %s: not read (the root is not an object)", file);
        return;
    }
    const auto array = doc.FindMember(arrayName);
    if (array == doc.MemberEnd() || !array->value.IsArray()) {
        engine::log("GameManager: %s: not read (no array \"%s\")", file, arrayName);
        return;
    }
    rapidjson::SizeType index = 0;
    for (const rapidjson::Value& element : array->value.GetArray()) {
        // The index advances before any check, so skipped elements count too and the logged number
        // is the element's position in the file: if [0] is skipped, the next one is still [1].
        const rapidjson::SizeType at = index++;
        if (!element.IsObject()) {
            engine::log("GameManager: %s: %s[%u] skipped: not an object", file, arrayName, at);
            continue;
        }
        // Points at the first field that fails. The search stops there, so an element with several
        // faults is logged once, for the earliest field in the table.
        const Field* bad = nullptr;
        bool missing = false;
        for (const Field& field : fields) {
            const auto member = element.FindMember(field.key);
            // The end test must come first: there is no value to check when the member was not
            // found.
            if (member == element.MemberEnd() || !hasKind(member->value, field.kind)) {
                bad = &field;
                missing = member == element.MemberEnd();
                break;
            }
        }
        if (bad) {
            if (missing)
                engine::log("GameManager: %s: %s[%u] skipped: \"%s\" is missing", file, arrayName,
                            at, bad->key);
            else
                engine::log("GameManager: %s: %s[%u] skipped: \"%s\" is not %s", file, arrayName,
                            at, bad->key, describe(bad->kind));
            continue;
        }
        // Reached only when all fields have passed, so fill never starts on an element it cannot
        // finish. Keys outside the table are ignored.
        fill(element);
    }
}

// Appends to the list and does not clear it; a caller that wants only this file's pages must pass
// an empty list.
void readStories(const char* file, engine::Vector<RefStory*>& into) {
    readRecords(file, "narrationList", kStoryFields, [&into](const rapidjson::Value& e) {
        RefStory* story = create_func<RefStory>::create();
        if (!story) return;
        story->setImgId(text(e, "imgId"));
        story->setBgm(text(e, "bgm"));
        story->setTextJp(text(e, "textJp"));
        story->setTextEg(text(e, "textEg"));
        story->setEventId(text(e, "eventId"));
        story->setTime(number(e, "time"));
        into.pushBack(story);
    });
}

// "%s_%02i.png" filled with name and i.
std::string animationFrameName(const std::string& name, long long i) {
    // 24 characters hold any 64-bit value with its sign and terminator (21 at most). The number is
    // padded to two digits but not cut: with name "fish", 7 gives "fish_07.png" and 123 gives
    // "fish_123.png".
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lld", i);
    return name + "_" + digits + ".png";
}

}  // namespace

GameManager::GameManager() = default;

// Runs at process exit or a reset: the lists and the run status let go of their records.
GameManager::~GameManager() = default;

// ---- data files ----------------------------------------------------------------------------

void GameManager::load() {
    // A new status replaces the previous one, so a repeated load starts from the stored
    // preferences. If creation fails the pointer is null, which the code using it checks for.
    gameStatus_ = create_func<GameStatus>::create();
    if (gameStatus_) gameStatus_->loadPref();

    // Hands the saved switches to the sound object, so a player who turned sound off does not have
    // to do so again after a restart.
    SoundUtil::getInstance().setBgmVolumeFlag(getBgmVolumeFlag());
    SoundUtil::getInstance().setSeVolumeFlag(getSeVolumeFlag());

    openingList_ = loadOp("op.json");
    // Loading again in the same process (a second launch in tests) must not list
    // every manta twice.
    mantaList_.clear();
    loadManta("manta.json");
}

engine::Vector<RefStory*> GameManager::loadOp(const char* file) {
    engine::Vector<RefStory*> list;
    readStories(file, list);
    return list;
}

// Replaces the whole list, even when the file cannot be read: the ending is then empty and no
// earlier pages remain.
void GameManager::loadEnd(const char* file) { endingList_ = loadOp(file); }

void GameManager::loadNarration(const char* file) {
    // readStories appends, so without this the pages of the previous narration would play before
    // the new ones.
    narrationList_.clear();
    readStories(file, narrationList_);
}

// Appends one record per valid element to mantaList_ and leaves clearing to the caller, as load
// does. Calling it twice without that would list each manta twice.
void GameManager::loadManta(const char* file) {
    readRecords(file, "mantaList", kMantaFields, [this](const rapidjson::Value& e) {
        RefManta* manta = create_func<RefManta>::create();
        if (!manta) return;
        manta->setMantaId(text(e, "mantaId"));
        manta->setImgId(text(e, "imgId"));
        manta->setCode(text(e, "code"));
        manta->setName(text(e, "name"));
        manta->setDetail(text(e, "detail"));
        manta->setOkiami(integer(e, "okiami"));
        manta->setPowerMax(integer(e, "powerMax"));
        manta->setHit(number(e, "hit"));
        manta->setWeight(number(e, "weight"));
        manta->setCure(integer(e, "cure"));
        // The file must give speedMax as an integer, though the record keeps it as a float: 12 is
        // accepted, 12.5 makes readRecords skip the manta.
        manta->setSpeedMax(static_cast<float>(integer(e, "speedMax")));
        mantaList_.pushBack(manta);
    });
}

void GameManager::addAnimationCache(const std::string& name, int first, int last, float delaySec) {
    engine::AnimationCache& cache = engine::AnimationCache::getInstance();
    // The name alone decides: if it is already cached, a call with another range or delay changes
    // nothing.
    if (cache.getAnimation(name)) return;

    engine::SpriteFrameCache& frameCache = engine::SpriteFrameCache::getInstance();
    engine::Vector<engine::SpriteFrame*> frames;
    int missing = 0;
    std::string firstMissing;
    // long long: last == INT_MAX must not wrap the counter.
    for (long long i = first; i <= last; ++i) {
        const std::string frameName = animationFrameName(name, i);
        if (engine::SpriteFrame* frame = frameCache.findSpriteFrame(frameName)) {
            frames.pushBack(frame);
        } else if (missing++ == 0) {
            // Only the first missing name is kept; the rest are just counted, so a wrong range
            // gives one log line instead of one per frame.
            firstMissing = frameName;
        }
    }
    if (missing > 0) {
        engine::log(
            "GameManager::addAnimationCache: \"%s\" %d..%d: %d frame(s) not in the sprite "
            "frame cache (first \"%s\")%s",
            name.c_str(), first, last, missing, firstMissing.c_str(),
            frames.empty() ? "; no animation stored" : "; the others are kept");
    } else if (frames.empty()) {
        engine::log("GameManager::addAnimationCache: \"%s\" %d..%d: no frames in the range",
                    name.c_str(), first, last);
    }
    // Nothing stored when no frame was found, so a later call can try again.
    if (frames.empty()) return;

    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, delaySec);
    animation->setLoops(-1);
    animation->setRestoreOriginalFrame(true);
    cache.addAnimation(animation, name);
}

// ---- saved progress ------------------------------------------------------------------------

bool GameManager::getBgmVolumeFlag() { return store().getBoolForKey(kKeyBgmVolumeFlag, true); }
void GameManager::setBgmVolumeFlag(bool on) { store().setBoolForKey(kKeyBgmVolumeFlag, on); }
bool GameManager::getSeVolumeFlag() { return store().getBoolForKey(kKeySeVolumeFlag, true); }
void GameManager::setSeVolumeFlag(bool on) { store().setBoolForKey(kKeySeVolumeFlag, on); }
// Defaults to true, so an install that has never saved the key counts as a first start.
bool GameManager::getAppFirst() { return store().getBoolForKey(kKeyAppFirst, true); }
void GameManager::setAppFirst(bool first) { store().setBoolForKey(kKeyAppFirst, first); }

// Unlocking only sets a flag to true, so doing it again for the same manta is harmless.
void GameManager::releaseManta(RefManta* manta) {
    if (checkManta(manta, "releaseManta")) store().setBoolForKey(releasedKey(*manta), true);
}

bool GameManager::isReleasedManta(RefManta* manta) {
    return checkManta(manta, "isReleasedManta") &&
           store().getBoolForKey(releasedKey(*manta), false);
}

int GameManager::getAllOkiami() { return store().getIntegerForKey(kKeyAllOkiami, 0); }

void GameManager::addAllOkiami(int n) {
    // In 64 bits: a stored total plus a large n must not wrap before the clamp.
    const long long sum = static_cast<long long>(getAllOkiami()) + n;
    store().setIntegerForKey(kKeyAllOkiami,
                             static_cast<int>(std::clamp<long long>(sum, 0, kMaxAllOkiami)));
}

void GameManager::subAllOkiami(int n) {
    // -INT_MIN does not exist as an int; anything that large empties the purse anyway.
    addAllOkiami(n == INT_MIN ? INT_MAX : -n);
}

// Overwrites the stored score without comparing, so a lower score replaces a higher one. The
// caller has to decide whether this one is a record.
void GameManager::saveHiscore(RefManta* manta, int score) {
    if (checkManta(manta, "saveHiscore")) store().setIntegerForKey(hiscoreKey(*manta), score);
}

int GameManager::loadHiscore(RefManta* manta) {
    return checkManta(manta, "loadHiscore") ? store().getIntegerForKey(hiscoreKey(*manta), 0) : 0;
}

// Gives the best single score, not the sum: scores of 120 and 300 yield 300. It looks only at
// mantas in the loaded list, and yields 0 when that is empty or nothing has been scored.
int GameManager::getAllHiscore() {
    int best = 0;
    for (RefManta* manta : mantaList_) best = std::max(best, loadHiscore(manta));
    return best;
}

void GameManager::savePlayCnt() { store().setIntegerForKey(kKeyPlayCnt, loadPlayCnt() + 1); }
int GameManager::loadPlayCnt() { return store().getIntegerForKey(kKeyPlayCnt, 0); }
void GameManager::saveReviewClick() { store().setBoolForKey(kKeyReviewClick, true); }
bool GameManager::loadReviewClick() { return store().getBoolForKey(kKeyReviewClick, false); }

void GameManager::saveRankingName(const std::string& name) {
    store().setStringForKey(kKeyRankingName, name);
}

std::string GameManager::loadRankingName() { return store().getStringForKey(kKeyRankingName, ""); }

// Stores the current time, not a duration: loadMaxTime returns seconds since 1970, or 0 if nothing
// was ever saved.
void GameManager::saveMaxTime() { store().setIntegerForKey(kKeyMaxTime, getNowTime()); }
int GameManager::loadMaxTime() { return store().getIntegerForKey(kKeyMaxTime, 0); }
void GameManager::saveMaxCard7Cnt(int count) { store().setIntegerForKey(kKeyMaxCard7Cnt, count); }
int GameManager::loadMaxCard7Cnt() { return store().getIntegerForKey(kKeyMaxCard7Cnt, 0); }
void GameManager::saveAliceHiscore(int score) { store().setIntegerForKey(kKeyAliceHiscore, score); }
int GameManager::loadAliceHiscore() { return store().getIntegerForKey(kKeyAliceHiscore, 0); }

// The transaction is opened before saves runs, so the writes made inside belong to it, and the
// commit's result is returned. An empty function is allowed and adds no writes.
bool GameManager::saveTogether(const std::function<void()>& saves) {
    engine::UserDefault::Transaction together(store());
    if (saves) saves();
    return together.commit();
}

int GameManager::getNowTime() {
    // The saved slot is an int; past 2038 the reading stays at the largest one
    // instead of turning negative.
    const long long now = static_cast<long long>(std::time(nullptr));
    // The lower bound also covers a failed clock reading: std::time then returns -1, which becomes
    // 0.
    return static_cast<int>(std::clamp<long long>(now, 0, INT_MAX));
}

// Before load has run, or with no manta chosen, there is no record to compare and the answer is
// false.
bool GameManager::isXmasManta() {
    const RefManta* manta = gameStatus_ ? gameStatus_->getRefManta() : nullptr;
    return manta && manta->getMantaId() == "mantax";
}

bool GameManager::isNewYearManta() {
    const RefManta* manta = gameStatus_ ? gameStatus_->getRefManta() : nullptr;
    return manta && manta->getMantaId() == "mantany";
}

// ---- dialogs and text ----------------------------------------------------------------------

engine::Node* GameManager::loadDialog(const char* layoutFile) {
    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* dialog = engine::layout::load(layoutFile);
    dialog->setPosition(0, 0);
    return dialog;
}

// Last step of opening a dialog: touches are blocked first, then the dialog joins parent at
// kDialogZOrder. Without a parent it stays unattached and is not shown.
void GameManager::presentDialog(engine::Node* parent, engine::Node* dialog) {
    Utils::getInstance().modalNode(dialog);
    if (!parent) {
        engine::log("GameManager: dialog \"%s\" has no parent to open on",
                    dialog->getName().c_str());
        return;
    }
    parent->addChild(dialog, kDialogZOrder);
}

namespace {

// A dialog without the control that closes it would block every touch for
// good; such a dialog is not shown.
template <typename T>
T* requireChild(engine::Node* dialog, const LayoutChild<T>& name) {
    T* child = findChild(dialog, name);
    if (!child)
        engine::log("GameManager: %s has no \"%s\"; dialog not shown", name.file, name.path);
    return child;
}

// Gives a dialog's label the game font; a missing one is logged and skipped.
void fontLabel(engine::Node* dialog, const LayoutChild<engine::ui::Text>& name) {
    // applyTextFont swaps the label for a new node and the result is dropped here, so code that
    // needs the label afterwards has to look it up again.
    if (auto* label = findChild(dialog, name))
        GameManager::getInstance().applyTextFont(label);
    else
        engine::log("GameManager: %s has no text \"%s\"", name.file, name.path);
}

}  // namespace

void GameManager::showMsgDialog(engine::Node* parent, const std::string& message) {
    engine::Node* dialog = loadDialog(MessageDialog::kFile);
    auto* close = requireChild(dialog, MessageDialog::btnClose);
    // Leaves before the dialog is attached to anything, so the player is not stuck behind a screen
    // that cannot be closed.
    if (!close) return;

    if (auto* msg = findChild(dialog, MessageDialog::lbMsg)) {
        // The text must go to the returned label. The old one has been taken out of the dialog, so
        // a string set on it would not be seen.
        msg = applyTextFont(msg);
        msg->setString(message);
        applyTextFont(msg);
    } else {
        engine::log("GameManager: %s has no \"lbMsg\"; the message \"%s\" is not shown",
                    MessageDialog::kFile, message.c_str());
    }
    Utils::onReleased(close, [dialog] { dialog->removeFromParent(); });
    presentDialog(parent, dialog);
}

void GameManager::showSettingDialog(engine::Node* parent, std::function<void()> onClose) {
    engine::Node* dialog = loadDialog(SettingDialog::kFile);
    auto* close = requireChild(dialog, SettingDialog::btnClose);
    if (!close) return;

    Utils::onReleased(close, [dialog, onClose = std::move(onClose)] {
        dialog->removeFromParent();
        if (onClose) onClose();
    });

    // One row per sound switch: its label, its check box, the saved state to show and the
    // SoundUtil method that applies a change. A further switch needs only another row.
    struct Switch {
        LayoutChild<engine::ui::Text> label;
        LayoutChild<engine::ui::CheckBox> checkBox;
        bool on;
        void (SoundUtil::*apply)(bool);
    };
    const Switch switches[] = {
        {SettingDialog::lbBgm, SettingDialog::cbBgm, getBgmVolumeFlag(),
         &SoundUtil::setBgmVolumeFlag},
        {SettingDialog::lbSe, SettingDialog::cbSe, getSeVolumeFlag(), &SoundUtil::setSeVolumeFlag},
    };
    for (const Switch& s : switches) {
        fontLabel(dialog, s.label);
        auto* box = findChild(dialog, s.checkBox);
        if (!box) {
            engine::log("GameManager: %s has no \"%s\"", SettingDialog::kFile, s.checkBox.path);
            continue;
        }
        // The saved state is shown before the listener is attached, so setting the box up cannot
        // count as a change by the player.
        box->setSelected(s.on);
        box->addEventListener([apply = s.apply](engine::Ref*,
                                                engine::ui::CheckBox::EventType type) {
            (SoundUtil::getInstance().*apply)(type == engine::ui::CheckBox::EventType::SELECTED);
        });
    }

    // Unlike the close button, the link is optional: the dialog still opens without it.
    if (auto* link = findChild(dialog, SettingDialog::btnLink))
        Utils::onReleased(link, [] { SnsInterface::openBrowser(BELLORY_URL_BLOG); });
    else
        engine::log("GameManager: %s has no \"btnLink\"", SettingDialog::kFile);

    presentDialog(parent, dialog);
}

// A saved name is sent straight away and no dialog appears; only a player without one is asked.
// After a refusal the saved name is emptied, which leads back to the dialog on the next call.
void GameManager::showRanking(engine::Node* parent, int board, int score) {
    const std::string name = loadRankingName();
    if (!name.empty()) {
        signUpForRanking(name, board, score);
        return;
    }
    showRankingDialog(parent, board, score);
}

namespace {

// A plain function, because the Java side cannot call a member function directly; it reaches the
// manager through the singleton. Any value other than JNI_FALSE counts as accepted.
void answerRankingSignup(engine::JNIEnv*, engine::jclass, engine::jboolean accepted) {
    GameManager::getInstance().onRankingSignup(accepted != engine::JNI_FALSE);
}

}  // namespace

void GameManager::signUpForRanking(const std::string& name, int board, int score) {
    // Stored before the request goes out, so the answer finds the name however soon it comes.
    // There is one slot: a second sign-up before the first answer replaces the waiting name.
    pendingRankingName_ = name;
    LobiInterface::signupAndSendRanking(name.c_str(), score, board, &answerRankingSignup);
}

void GameManager::onRankingSignup(bool accepted) {
    if (pendingRankingName_.empty()) {
        engine::log("GameManager: a ranking sign-up answer came with no name sent; ignored");
        return;
    }
    const std::string name = pendingRankingName_;
    // Emptied before the answer is handled, so each request is settled once and a repeated answer
    // ends in the check above.
    pendingRankingName_.clear();
    if (accepted) {
        // A returning player's name is already saved, so the store is written only when the name
        // is new.
        if (loadRankingName() != name) saveRankingName(name);
        return;
    }
    // Resending a refused name would only be refused again: ask on the next visit.
    engine::log(
        "GameManager: the ranking refused the name; it is not kept and the next "
        "visit asks again");
    // Clears the saved name only if it is the one refused. If "Ann" is saved and "Bob" is refused,
    // "Ann" stays; if "Ann" is refused, the saved name becomes empty.
    if (loadRankingName() == name) saveRankingName("");
}

void GameManager::showRankingDialog(engine::Node* parent, int board, int score) {
    engine::Node* dialog = loadDialog(RankingDialog::kFile);
    auto* field = requireChild(dialog, RankingDialog::tfCode);
    auto* ok = requireChild(dialog, RankingDialog::btnOk);
    auto* cancel = requireChild(dialog, RankingDialog::btnCancel);
    // Tested after all three lookups, so each missing control gets its own log line.
    if (!field || !ok || !cancel) return;

    fontLabel(dialog, RankingDialog::lbMsg);
    fontLabel(dialog, RankingDialog::lbMsgEg);
    field->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);

    Utils::onReleased(ok, [this, dialog, field, board, score] {
        const std::string name = field->getString();
        if (name.empty()) {
            // Above the entry, which stays open beneath the message.
            showMsgDialog(dialog->getParent(), kEmptyNameMessage);
            return;
        }
        // name is a local copy and the sign-up comes before the removal, so nothing from the
        // dialog is used once it has been taken away.
        signUpForRanking(name, board, score);
        dialog->removeFromParent();
    });
    Utils::onReleased(cancel, [dialog] { dialog->removeFromParent(); });

    presentDialog(parent, dialog);
}

// Changes the font by building a new label and putting it in the old one's place. Only what is
// copied below survives; other settings of the old label are lost. Callers must go on with the
// returned pointer.
engine::ui::Text* GameManager::applyTextFont(engine::ui::Text* label) {
    if (!label) {
        engine::log("GameManager::applyTextFont: no label given");
        return nullptr;
    }
    engine::ui::Text* copy =
        engine::ui::Text::create(label->getString(), kFontFile, label->getFontSize());
    copy->setAnchorPoint(label->getAnchorPoint());
    copy->setPosition(label->getPosition());
    // Keeps the name, so a later search by name finds the new label.
    copy->setName(label->getName());
    copy->setTextColor(label->getTextColor());
    copy->setColor(label->getColor());
    // The copy takes over parent and drawing order. A label without a parent is left alone, and
    // its copy comes back unattached for the caller to add.
    if (engine::Node* parent = label->getParent()) {
        parent->addChild(copy, label->getLocalZOrder());
        label->removeFromParent();
    }
    return copy;
}

// ---- scene flow ----------------------------------------------------------------------------

// The one place that picks the scene after the intro. The title clears
// "appFirst" when it is built, so the opening plays until the title is reached.
engine::Scene* GameManager::getStartScene() {
    if (getAppFirst()) return SC_Story::createScene(SC_Story::kModeOpening);
    return SC_Title::createScene();
}
