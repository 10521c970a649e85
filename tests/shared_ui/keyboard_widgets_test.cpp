/*
 * Clicks the on-screen keys and moves focus between line edits, then checks the text produced and
 * the state reported. In the registry tests a click on the keypad emits the key's text, the
 * fixture passes it on as an event, and the registry types it into the active field, which focus
 * selects. The keyboard tests use no registry and read the keyboard's signal directly. Focus,
 * shift and layout changes may settle later, so the tests wait for the expected state before going
 * on.
 */
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/keyboard/custom_keyboard.h"
#include "core/shared_ui/keyboard/keyboard_key.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using KeypadTest = test::KitTest;

// Takes the first argument of each recorded signal, in order. The spy is not cleared, so a later
// call returns the earlier keys as well.
QStringList texts(const QSignalSpy& spy) {
    QStringList out;
    for (const auto& args : spy) out << args.at(0).toString();
    return out;
}

TEST_F(KeypadTest, CompactKeypadHandsEachKeysText) {
    auto* pad = new CompactNumericKeypad(window.get());
    showWindow();
    QSignalSpy spy(pad, &CompactNumericKeypad::keyPressed);
    for (const char* k : {"1", "5", "9", ".", "0", "delete"}) {
        // A key is found by "key_" plus the text it emits. Delete emits the word itself, while the
        // full keyboard's backspace emits character 8.
        auto* key = pad->findChild<QWidget*>(QStringLiteral("key_") + k);
        ASSERT_NE(key, nullptr) << k;
        EXPECT_EQ(key->size(), QSize(64, 64));
        QTest::mouseClick(key, Qt::LeftButton);
    }
    EXPECT_EQ(texts(spy), (QStringList{"1", "5", "9", ".", "0", "delete"}));
}

// Sets up two registered fields, the keypad that types into them, and a third field the registry
// does not know, used to take focus away from both.
class RegistryTest : public test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        registry = new ScreenKeyboardListenerBloc(window.get());
        // The mixin below is handed only a widget of this window, not the registry, so the
        // registry has to be provided on the window first.
        ScreenKeyboard::provide(window.get(), registry);
        auto* column = new QVBoxLayout(window.get());
        amount = new QLineEdit(window.get());
        other = new QLineEdit(window.get());
        pad = new CompactNumericKeypad(window.get());
        column->addWidget(amount);
        column->addWidget(other);
        column->addWidget(pad);
        elsewhere = new QLineEdit(window.get());
        column->addWidget(elsewhere);
        // The keypad and the registry do not know each other; this connection is the only path
        // from a key click to a field. With the registry as context object, it ends when the
        // registry is destroyed.
        QObject::connect(pad, &CompactNumericKeypad::keyPressed, registry,
                         [this](const QString& k) { registry->add(ScreenKeyPressedEvent{k}); });
        showWindow();
        elsewhere->setFocus();  // neither registered field starts focused
        // The mixin is gone when SetUp returns, but the tests rely on both registrations staying
        // in the registry.
        ScreenKeyboardInputMixin mixin(amount);
        mixin.registerWithScreenKeyboard("amount", amount, {});
        mixin.registerWithScreenKeyboard("other", other, {});
    }
    // Takes the part of the object name after "key_", so press("5") clicks key_5. The name must be
    // one the keypad has.
    void press(const char* key) { QTest::mouseClick(pad->findChild<QWidget*>(QStringLiteral("key_") + key), Qt::LeftButton); }
    ScreenKeyboardListenerBloc* registry = nullptr;
    QLineEdit* amount = nullptr;
    QLineEdit* other = nullptr;
    CompactNumericKeypad* pad = nullptr;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(RegistryTest, FocusShowsTheKeypadAndKeysTypeIntoTheActiveField) {
    EXPECT_FALSE(registry->state().isKeyboardVisible);
    amount->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return registry->state().isKeyboardVisible; }));
    EXPECT_EQ(registry->state().activeFieldId, "amount");
    for (const char* k : {"1", "2", ".", "5"}) press(k);
    EXPECT_EQ(amount->text(), "12.5");
    for (const char* k : {"delete", "delete", "3", "4", "5"}) press(k);
    // Two deletes remove the 5 and the point from 12.5, leaving 12; then 3, 4 and 5 make 12345,
    // which the field shows grouped. The cursor position below counts the space too, so 6 is the
    // end of the text.
    EXPECT_EQ(amount->text(), "12 345");
    EXPECT_EQ(amount->cursorPosition(), 6);
    EXPECT_EQ(other->text(), "");
}

TEST_F(RegistryTest, MovingFocusKeepsTheKeypadAndLosingItHidesIt) {
    amount->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return registry->state().activeFieldId == QString("amount"); }));
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return registry->state().activeFieldId == QString("other"); }));
    test::pumpEvents(300ms);  // the first field's delayed check finds another active field
    EXPECT_TRUE(registry->state().isKeyboardVisible);

    elsewhere->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !registry->state().isKeyboardVisible; }));
    EXPECT_EQ(registry->state().activeFieldId, "other");  // remembered while hidden
    // A key while the field has no focus: focus comes back and the key lands 50 ms later.
    registry->add(ScreenKeyPressedEvent{"7"});
    // The key reaches this field because its id stayed active while the keypad was hidden.
    ASSERT_TRUE(test::waitUntil([&] { return other->text() == "7"; }));
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(RegistryTest, UnregisteringAndReregistering) {
    amount->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return registry->state().isKeyboardVisible; }));
    registry->add(UnregisterInputFieldEvent{"other"});
    // Removing a field that is not active leaves the active one and the keypad alone; removing the
    // active one clears the id and hides the keypad at once, with no wait.
    EXPECT_EQ(registry->state().activeFieldId, "amount");
    EXPECT_TRUE(registry->state().isKeyboardVisible);
    registry->add(UnregisterInputFieldEvent{"amount"});
    EXPECT_EQ(registry->state().activeFieldId, std::nullopt);
    EXPECT_FALSE(registry->state().isKeyboardVisible);
    EXPECT_EQ(registry->watcherCount(), 0);

    registry->add(RegisterInputFieldEvent{"x", amount, {}, std::nullopt, true, false});
    // A second registration under the same id, this time with the last flag set, takes the first
    // one's place: the count stays at one and the id now leads to the other line edit.
    registry->add(RegisterInputFieldEvent{"x", other, {}, std::nullopt, true, true});
    EXPECT_EQ(registry->watcherCount(), 1);
    EXPECT_EQ(registry->state().field("x")->field, other);
    registry->add(SetActiveInputFieldEvent{"x"});
    registry->add(ForceCloseKeyboardEvent{});
    EXPECT_FALSE(registry->state().isKeyboardVisible);
    EXPECT_TRUE(registry->state().toString().startsWith("ScreenKeyboardListenerState.loaded(registeredFields: {x: "));

    registry->close();
    EXPECT_EQ(registry->watcherCount(), 0);
    // This line edit was registered as "x" until the close, so focus on it would otherwise be a
    // reason to show the keypad.
    other->setFocus();
    test::pumpEvents(120ms);  // watchers and delayed checks do nothing after closing
    EXPECT_FALSE(registry->state().isKeyboardVisible);
}

TEST_F(RegistryTest, ReadOnlyFieldsIgnoreKeys) {
    registry->add(RegisterInputFieldEvent{"ro", other, {}, std::nullopt, true, false});
    other->setFocus();
    // The same line edit is already registered as "other" by SetUp. Waiting for "ro" makes sure
    // the key press is tried on this registration.
    ASSERT_TRUE(test::waitUntil([&] { return registry->state().activeFieldId == QString("ro"); }));
    press("5");
    EXPECT_EQ(other->text(), "");
}

using KeyboardTest = test::KitTest;

TEST_F(KeyboardTest, ShiftIsOneShotAndSpecialKeysKeepIt) {
    auto* kb = new CustomKeyboard("latin", window.get());
    kb->resize(900, 300);
    showWindow();
    QSignalSpy spy(kb, &CustomKeyboard::keyPressed);
    QTest::mouseClick(kb->key("shift"), Qt::LeftButton);
    EXPECT_TRUE(kb->isShiftOn());
    // Keys are looked up by their lower-case name whatever the shift state; only the text shown
    // changes.
    EXPECT_EQ(kb->key("a")->text(), "A");
    QTest::mouseClick(kb->key("space"), Qt::LeftButton);
    EXPECT_TRUE(kb->isShiftOn());
    QTest::mouseClick(kb->key("a"), Qt::LeftButton);
    QTest::mouseClick(kb->key("b"), Qt::LeftButton);           // within 150 ms: still upper case
    EXPECT_EQ(kb->key("b")->foreground(), QColor(Qt::white));  // the last pressed key
    EXPECT_EQ(kb->key("a")->foreground(), QColor(Qt::black));
    // Shift is not dropped by the letter's click itself but a moment later, which is why B above
    // is a capital too. The pressed key's highlight is gone by then as well.
    ASSERT_TRUE(test::waitUntil([&] { return !kb->isShiftOn(); }));
    EXPECT_EQ(kb->key("a")->text(), "a");
    EXPECT_EQ(kb->pressedKey(), "");
    QTest::mouseClick(kb->key("backspace"), Qt::LeftButton);
    QTest::mouseClick(kb->key("enter"), Qt::LeftButton);
    // Six clicks give five texts, as shift emits nothing.
    EXPECT_EQ(texts(spy), (QStringList{" ", "A", "B", QString(QChar(8)), QString(QChar(10))}));
}

TEST_F(KeyboardTest, LongPressOpensTheVariantsOfLettersThatHaveThem) {
    auto* kb = new CustomKeyboard("latin", window.get());
    kb->resize(900, 300);
    showWindow();
    QSignalSpy spy(kb, &CustomKeyboard::keyPressed);
    // With shift on, the panel offers capitals, hence the É looked up below. Picking it types it,
    // closes the panel and uses up the shift.
    QTest::mouseClick(kb->key("shift"), Qt::LeftButton);
    QTest::mousePress(kb->key("e"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return kb->variantPanel() != nullptr; }));
    QTest::mouseRelease(kb->key("e"), Qt::LeftButton);
    EXPECT_TRUE(spy.isEmpty());  // a long press is not a tap
    auto* variant = kb->variantPanel()->findChild<QWidget*>(QString::fromUtf8("variant_É"));
    ASSERT_NE(variant, nullptr);
    QTest::mouseClick(variant, Qt::LeftButton);
    EXPECT_EQ(texts(spy), QStringList{QString::fromUtf8("É")});
    ASSERT_TRUE(test::waitUntil([&] { return kb->variantPanel() == nullptr && !kb->isShiftOn(); }));

    QTest::mousePress(kb->key("b"), Qt::LeftButton);
    // Held 100 ms past the long-press limit, so a panel would have opened if this letter had
    // variants.
    test::pumpEvents(std::chrono::milliseconds(CustomKeyboard::kLongPressMs + 100));
    QTest::mouseRelease(kb->key("b"), Qt::LeftButton);
    EXPECT_EQ(kb->variantPanel(), nullptr);
    EXPECT_EQ(texts(spy).last(), "b");  // a plain key: the press still types it
    EXPECT_EQ(KeyboardLayouts::getCyrillicVariants(QString::fromUtf8("й")).size(), 1);
    EXPECT_EQ(KeyboardLayouts::getLatinVariants("S").size(), 3);
    // The list includes the letter itself, so a list of one means there is nothing to choose from.
    EXPECT_EQ(KeyboardLayouts::getLatinVariants("b"), QStringList{"b"});
}

TEST_F(KeyboardTest, LayoutSwitchesAndTheHostsLayout) {
    auto* kb = new CustomKeyboard("latin", window.get());
    kb->resize(900, 300);
    showWindow();
    QSignalSpy layouts(kb, &CustomKeyboard::layoutChanged);
    QTest::mouseClick(kb->key("switch:numeric"), Qt::LeftButton);
    // The switch replaces the keys, so each one is looked up afresh and waited for; a key pointer
    // kept from before a switch should not be used.
    ASSERT_TRUE(test::waitUntil([&] { return kb->key("switch:cyrillic") != nullptr; }));
    EXPECT_EQ(kb->currentLayout(), "numeric");
    kb->setHostLayout("latin");  // the same value again: the user's choice stays
    EXPECT_EQ(kb->currentLayout(), "numeric");
    QTest::mouseClick(kb->key("switch:cyrillic"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return kb->key(QString::fromUtf8("й")) != nullptr; }));
    // One signal for each of the two switch keys clicked; the host's repeated value in between
    // emitted none.
    EXPECT_EQ(layouts.size(), 2);
    EXPECT_EQ(layouts.at(1).at(0).toString(), "cyrillic");
    EXPECT_EQ(kb->key(QString::fromUtf8("ъ")), nullptr);

    kb->setHostLayout("something");
    EXPECT_NE(kb->key(QString::fromUtf8("й")), nullptr);  // unknown names show Cyrillic
    // The lightness is half the sum of the largest and smallest channel: (245 + 241) / 2 / 255 is
    // about 0.953, so about 0.853 is expected. The tolerance covers rounding to whole channel
    // values.
    EXPECT_NEAR(darkenColor(QColor(0xF1, 0xF3, 0xF5)).lightnessF(), QColor(0xF1, 0xF3, 0xF5).lightnessF() - 0.1, 0.01);
}

}  // namespace
}  // namespace tovix
