// Text fields: a tap attaches the field to the text input, typing lands in it,
// the maximum length counts characters (Japanese included), backspace removes
// one character, the placeholder shows greyed while empty, and focus leaves
// with a touch elsewhere, a commit, another field or the field's removal.
#include "test_ui_support.h"

#include <engine/event/TextInput.h>
#include <engine/ui/Button.h>
#include <engine/ui/TextField.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Taps and types into text fields and compares the text each one holds, what its label shows,
// which field has the focus and which events fired. field() builds a field with the placeholder
// "Name" and no text, and logs its events as "name:event", using the short event names chosen
// here. Focus comes first: a tap attaches a field and typed text reaches it only while it is
// attached, so the tests tap before they expect any text. Most typing goes through the harness;
// raw bytes and the commit go straight to TextInput.
const char* eventName(ui::TextField::EventType t) {
    switch (t) {
        case ui::TextField::EventType::ATTACH_WITH_IME:
            return "attach";
        case ui::TextField::EventType::DETACH_WITH_IME:
            return "detach";
        case ui::TextField::EventType::INSERT_TEXT:
            return "insert";
        case ui::TextField::EventType::DELETE_BACKWARD:
            return "delete";
    }
    return "?";
}

class TextFields : public UiTest {
protected:
    // A 300 x 40 field centred on centre.
    ui::TextField* field(const std::string& name = "tf", Vec2 centre = {320, 480}) {
        ui::TextField* f = ui::TextField::create("Name", "", 24);
        f->setName(name);
        f->setTextAreaSize({300, 40});
        f->setPosition(centre);
        scene->addChild(f);
        f->addEventListener([this](Ref* sender, ui::TextField::EventType t) {
            log.push_back(static_cast<Node*>(sender)->getName() + ":" + eventName(t));
        });
        return f;
    }
};

}  // namespace

TEST_F(TextFields, TypingReachesTheFieldOnlyAfterATapFocusesIt) {
    ui::TextField* f = field();
    // Typed with no field attached, so it is dropped and not kept for later: the text after the
    // tap is "abc" alone.
    h.typeText("lost");
    EXPECT_EQ(f->getString(), "");

    tapAt({320, 480});
    EXPECT_TRUE(f->isAttached());
    EXPECT_EQ(TextInput::focused(), f);
    h.typeText("ab");
    h.typeText("c");
    EXPECT_EQ(f->getString(), "abc");
    // One insert event for each typeText call, not for each character: "ab" counts once.
    EXPECT_THAT(log, ElementsAre("tf:attach", "tf:insert", "tf:insert"));
}

TEST_F(TextFields, MaxLengthCountsCharactersNotBytes) {
    struct Case {
        const char* typed;
        std::size_t max;
        const char* kept;
        // Shows whether the field was full: at the limit the "x" is dropped, while "ok" with a
        // limit of 3 has room for it. "aあbい" is 4 characters but 8 bytes, so a count in bytes
        // would cut it short.
        const char* afterOneMore;  // then "x" typed
    };
    const Case cases[] = {
        {"abcdefghij", 8, "abcdefgh", "abcdefgh"},
        {"クマとマンタの冒険です", 8, "クマとマンタの冒", "クマとマンタの冒"},
        {"aあbいcう", 4, "aあbい", "aあbい"},
        {"ok", 3, "ok", "okx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::TextField* f = field();
        f->setMaxLengthEnabled(true);
        f->setMaxLength(c.max);
        tapAt({320, 480});
        h.typeText(c.typed);
        EXPECT_EQ(f->getString(), c.kept);
        h.typeText("x");
        EXPECT_EQ(f->getString(), c.afterOneMore);
        // Clears the spot for the next round, whose new field sits at the same place and must be
        // the one the tap reaches.
        f->removeFromParent();
    }
}

TEST_F(TextFields, BackspaceRemovesOneWholeCharacter) {
    ui::TextField* f = field();
    tapAt({320, 480});
    // The \b in the typed text acts as Backspace. It removes マ whole, all three of its bytes, and
    // leaves ク intact.
    h.typeText("aクマ\b");
    EXPECT_EQ(f->getString(), "aク");
    // Three presses for the two characters left: ク and "a" go, and the third press finds nothing
    // and fires no event.
    h.typeText("\b\b\b");
    EXPECT_EQ(f->getString(), "");
    EXPECT_THAT(log, ElementsAre("tf:attach", "tf:insert", "tf:delete", "tf:delete", "tf:delete"))
        << "backspace on an empty field deletes nothing";
}

TEST_F(TextFields, PlaceholderShowsGreyedWhileEmpty) {
    ui::TextField* f = field();
    f->setTextColor(Color4B::WHITE);
    // One label shows both the placeholder and the text, so this pointer serves for all the checks
    // below.
    Label* shown = f->getVirtualRenderer();
    EXPECT_TRUE(f->isPlaceHolderShown());
    EXPECT_EQ(shown->getString(), "Name");
    EXPECT_EQ(shown->getTextColor(), f->getPlaceHolderColor());
    EXPECT_NE(f->getPlaceHolderColor(), f->getTextColor());

    tapAt({320, 480});
    h.typeText("k");
    EXPECT_EQ(shown->getString(), "k");
    EXPECT_EQ(shown->getTextColor(), Color4B::WHITE);
    h.typeText("\b");
    EXPECT_EQ(shown->getString(), "Name");
    EXPECT_EQ(f->getString(), "");
}

TEST_F(TextFields, FocusLeavesOnATouchElsewhereEvenWhenAButtonClaimsIt) {
    ui::TextField* f = field();
    solidPicture("btn.png", 80, 40);
    ui::Button* ok = ui::Button::create("btn.png");
    ok->setPosition(320, 200);
    scene->addChild(ok);
    int okEnded = 0;
    ok->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType t) {
        if (t == ui::Widget::TouchEventType::ENDED) ++okEnded;
    });
    tapAt({320, 480});
    h.typeText("bear");
    // The button is at y 200, well away from the field's y 460..500. One tap has to do two things:
    // take the focus from the field and press the button.
    tapAt({320, 200});
    EXPECT_FALSE(f->isAttached());
    EXPECT_EQ(okEnded, 1) << "the watcher does not take the touch";
    h.typeText("!");
    EXPECT_EQ(f->getString(), "bear") << "the text stays, nothing more is typed into it";
    EXPECT_THAT(log, ElementsAre("tf:attach", "tf:insert", "tf:detach"));
}

TEST_F(TextFields, CommitAndLineBreakDetach) {
    ui::TextField* f = field();
    tapAt({320, 480});
    TextInput::dispatchCommit();
    EXPECT_FALSE(f->isAttached());
    // Attaches the field again, so that the line break is tested on its own after the commit.
    tapAt({320, 480});
    // The break ends the input at once: "ab" is kept and "cd" finds no attached field.
    h.typeText("ab\ncd");
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_FALSE(f->isAttached());
}

TEST_F(TextFields, TypedTextThatIsNotCleanUtf8IsRefusedWholeWithALogLine) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, so that the NUL case can carry all three of its
        // bytes; a C string would end at the zero.
        std::string typed;
    };
    const Case refused[] = {
        {"a lone continuation byte", "ab\x80"},
        {"a cut sequence", "\xE3\x81"},
        {"a byte no UTF-8 has", "\xFF"},
        {"an overlong slash", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"a tab (C0)", "be\tar"},
        {"an escape (C0)", "\x1B[2J"},
        {"a NUL", std::string("a\0b", 3)},
        {"DEL", "x\x7F"},
        {"a C1 control (NEL)", "x\xC2\x85"},
        {"the last C1 control", "\xC2\x9F"},
    };
    ui::TextField* f = field();
    tapAt({320, 480});
    h.typeText("くま");
    // The same field stays attached through all cases, so each refusal must leave both its text
    // and its focus as they were. Refused whole means that even the good "ab" before a bad byte is
    // not typed.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Counted before each case, so that exactly one new log line per refusal can be checked.
        const std::size_t lines = h.logLines().size();
        TextInput::dispatchText(c.typed);
        EXPECT_EQ(f->getString(), "くま");
        ASSERT_EQ(h.logLines().size(), lines + 1);
        EXPECT_NE(h.logLines().back().find("refused"), std::string::npos) << h.logLines().back();
    }
    EXPECT_THAT(log, ElementsAre("tf:attach", "tf:insert")) << "a refusal fires no event";

    // Editing goes on: what is clean is typed, Backspace deletes, a line break commits.
    TextInput::dispatchText("🐻\xC2\xA0\x7E");  // U+00A0 and '~' border the C1 range
    EXPECT_EQ(f->getString(), "くま🐻\xC2\xA0~");
    // Removes "~" and then U+00A0, which is one character although it takes two bytes.
    h.typeText("\b\b");
    EXPECT_EQ(f->getString(), "くま🐻");
    // The control byte is refused and adds nothing, yet the line break behind it is still obeyed.
    TextInput::dispatchText("\x01\n");
    EXPECT_EQ(f->getString(), "くま🐻");
    EXPECT_FALSE(f->isAttached()) << "the line break still ends the input";
}

TEST_F(TextFields, AnotherFieldTakesTheFocusAndTheFirstIsToldSo) {
    field("first", {320, 480});
    ui::TextField* second = field("second", {320, 300});
    tapAt({320, 480});
    tapAt({320, 300});
    EXPECT_EQ(TextInput::focused(), second);
    // The first field is told that it lost the focus before the second is told that it has it.
    EXPECT_THAT(log, ElementsAre("first:attach", "first:detach", "second:attach"));
}

TEST_F(TextFields, RemovedFieldGivesUpTheFocus) {
    ui::TextField* f = field();
    tapAt({320, 480});
    f->removeFromParent();
    h.step();  // the field is freed here
    // The text input must not keep a pointer to the freed field.
    EXPECT_EQ(TextInput::focused(), nullptr);
    h.typeText("x");  // must not reach a dead field
    // Taps where the field was: nothing there may still answer the touch.
    tapAt({320, 480});
}
