// GameManager: the game's process-wide hub. It owns the data read at start-up
// (the mantas, the opening story) and at stage and ending start (narration,
// ending), the one run status, and the control type; it is the only class that
// touches the settings store; it builds the shared dialogs and gives labels the
// game font; and it knows which scene follows the intro.
#pragma once

#include "app/GameStatus.h"
#include "app/LayoutChild.h"
#include "app/RefManta.h"
#include "app/RefStory.h"
#include "app/Singleton.h"

#include <engine/base/RefPtr.h>
#include <engine/base/Vector.h>

#include <functional>
#include <string>

namespace engine {
class Node;
class Scene;
namespace ui {
class Text;
}
}  // namespace engine

class GameManager : public Singleton<GameManager> {
public:
    // The game font, an asset.
    static constexpr const char* kFontFile = "fonts/JKG-M_3.ttf";
    // Dialogs sit above everything a scene shows.
    static constexpr int kDialogZOrder = 6000000;
    // The krill purse is kept within 0..kMaxAllOkiami.
    static constexpr int kMaxAllOkiami = 9999999;
    static constexpr const char* kEmptyNameMessage = "Please input name 1-8 chara.";

    ~GameManager() override;

    // ---- properties ------------------------------------------------------------------
    // The run status made by load(); null before it.
    virtual GameStatus* getGameStatus() const { return gameStatus_.get(); }
    virtual engine::Vector<RefStory*>& getOpeningList() { return openingList_; }
    virtual void setOpeningList(const engine::Vector<RefStory*>& list) { openingList_ = list; }
    virtual engine::Vector<RefStory*>& getEndingList() { return endingList_; }
    virtual void setEndingList(const engine::Vector<RefStory*>& list) { endingList_ = list; }
    virtual engine::Vector<RefManta*>& getMantaList() { return mantaList_; }
    virtual void setMantaList(const engine::Vector<RefManta*>& list) { mantaList_ = list; }
    virtual engine::Vector<RefStory*>& getNarrationList() { return narrationList_; }
    virtual void setNarrationList(const engine::Vector<RefStory*>& list) { narrationList_ = list; }
    // 0 = two buttons, 1 = slider.
    virtual int getControlType() const { return controlType_; }
    virtual void setControlType(int type) { controlType_ = type; }

    // ---- data files ------------------------------------------------------------------
    // Start-up: the run status, the saved sound settings, "op.json" and "manta.json".
    void load();
    // The lines of a story file as a new list; the manager's lists are untouched.
    engine::Vector<RefStory*> loadOp(const char* file);
    // Replaces the ending list with the file's lines.
    void loadEnd(const char* file);
    // Empties the narration list, then appends the file's lines.
    void loadNarration(const char* file);
    // Appends the file's mantas to the manta list.
    void loadManta(const char* file);
    // Stores, once per name, a looping animation of the sheet frames
    // "<name>_<first>.png" .. "<name>_<last>.png" (two digits), delaySec per frame.
    void addAnimationCache(const std::string& name, int first, int last, float delaySec);

    // ---- saved progress --------------------------------------------------------------
    bool getBgmVolumeFlag();
    void setBgmVolumeFlag(bool on);
    bool getSeVolumeFlag();
    void setSeVolumeFlag(bool on);
    // True until the title has been reached once.
    bool getAppFirst();
    void setAppFirst(bool first);
    void releaseManta(RefManta* manta);
    bool isReleasedManta(RefManta* manta);
    // The krill purse.
    int getAllOkiami();
    // Adds n (may be negative) and keeps the total within 0..9999999.
    void addAllOkiami(int n);
    void subAllOkiami(int n);
    // Writes unconditionally: the caller compares first.
    void saveHiscore(RefManta* manta, int score);
    int loadHiscore(RefManta* manta);
    // The best high score over the manta list (0 when it is empty).
    int getAllHiscore();
    // Counts one more result screen.
    void savePlayCnt();
    int loadPlayCnt();
    void saveReviewClick();
    bool loadReviewClick();
    void saveRankingName(const std::string& name);
    std::string loadRankingName();
    // Stores getNowTime().
    void saveMaxTime();
    int loadMaxTime();
    void saveMaxCard7Cnt(int count);
    int loadMaxCard7Cnt();
    // Writes unconditionally: the caller compares first.
    void saveAliceHiscore(int score);
    int loadAliceHiscore();
    // Runs saves (calls of the save functions above) as one transaction of the
    // settings store, for what one moment earns (a run's high score, play count and
    // krill): a crash or a failed write keeps all of them or none. Reads inside see
    // the saves made before them. False (logged) when none were kept.
    bool saveTogether(const std::function<void()>& saves);
    // The system clock in whole seconds since the Unix epoch.
    int getNowTime();
    // Whether the run's manta is the Christmas ("mantax") or New Year ("mantany")
    // manta; false while no manta is set.
    bool isXmasManta();
    bool isNewYearManta();

    // ---- dialogs and text ------------------------------------------------------------
    struct MessageDialog {
        static constexpr const char* kFile = "LA_InfoDialog.csb";
        static constexpr LayoutChild<engine::ui::Text> lbMsg{kFile, "lbMsg"};
        static constexpr LayoutChild<engine::ui::Button> btnClose{kFile, "btnClose"};
        static constexpr LayoutChildName kChildren[] = {lbMsg, btnClose};
    };
    struct SettingDialog {
        static constexpr const char* kFile = "LA_Pause.csb";
        static constexpr LayoutChild<engine::ui::Button> btnClose{kFile, "btnClose"};
        static constexpr LayoutChild<engine::ui::Text> lbBgm{kFile, "lbBgm"};
        static constexpr LayoutChild<engine::ui::CheckBox> cbBgm{kFile, "cbBgm"};
        static constexpr LayoutChild<engine::ui::Text> lbSe{kFile, "lbSe"};
        static constexpr LayoutChild<engine::ui::CheckBox> cbSe{kFile, "cbSe"};
        static constexpr LayoutChild<engine::ui::Button> btnLink{kFile, "btnLink"};
        static constexpr LayoutChildName kChildren[] = {btnClose, lbBgm, cbBgm,
                                                        lbSe,     cbSe,  btnLink};
    };
    struct RankingDialog {
        static constexpr const char* kFile = "LA_RankingDialog.csb";
        static constexpr LayoutChild<engine::ui::Text> lbMsg{kFile, "lbMsg"};
        static constexpr LayoutChild<engine::ui::Text> lbMsgEg{kFile, "lbMsgEg"};
        static constexpr LayoutChild<engine::ui::TextField> tfCode{kFile, "tfCode"};
        static constexpr LayoutChild<engine::ui::Button> btnOk{kFile, "btnOk"};
        static constexpr LayoutChild<engine::ui::Button> btnCancel{kFile, "btnCancel"};
        static constexpr LayoutChildName kChildren[] = {lbMsg, lbMsgEg, tfCode, btnOk, btnCancel};
    };

    // A message with a close button, above parent.
    void showMsgDialog(engine::Node* parent, const std::string& message);
    // The music and effects switches and the blog link; onClose runs after the
    // dialog has been removed.
    void showSettingDialog(engine::Node* parent, std::function<void()> onClose);
    // Submits score to ranking board with the saved name, or asks for a name first.
    void showRanking(engine::Node* parent, int board, int score);
    // The name entry; a confirmed name is sent with the score, and saved once the
    // host accepts it (onRankingSignup).
    void showRankingDialog(engine::Node* parent, int board, int score);
    // The host's answer to the last name sent: an accepted name is saved, so later
    // visits send it without asking; a refused one is not kept (a saved one is
    // forgotten), so the next visit asks again.
    void onRankingSignup(bool accepted);
    // Replaces label by a copy in the game font (text, size, anchor, position, name,
    // colour and z-order kept) and returns the copy.
    engine::ui::Text* applyTextFont(engine::ui::Text* label);

    // ---- scene flow ------------------------------------------------------------------
    // What follows the intro: the opening story until the title has been reached
    // once, then the title.
    engine::Scene* getStartScene();

private:
    friend class Singleton<GameManager>;
    GameManager();

    // The root of a dialog layout, placed at (0, 0).
    static engine::Node* loadDialog(const char* layoutFile);
    // Makes dialog modal and puts it above parent's content.
    static void presentDialog(engine::Node* parent, engine::Node* dialog);
    // Sends name and score to the host, which answers through onRankingSignup.
    void signUpForRanking(const std::string& name, int board, int score);

    engine::RefPtr<GameStatus> gameStatus_;
    engine::Vector<RefStory*> openingList_;
    engine::Vector<RefStory*> endingList_;
    engine::Vector<RefManta*> mantaList_;
    engine::Vector<RefStory*> narrationList_;
    int controlType_ = 0;
    // The name sent to the host and not yet answered.
    std::string pendingRankingName_;
};
