// The custom field value picker offscreen: suggestions asked for once, the add row, choosing
// and typing values, remembered values and clearing.

#include "features/create_product/presentation/widgets/product_custom_field_select.h"
#include "coro_test.h"
#include "core/localization/translator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::create_product;

// Exercises the value picker in two layers: first the plain list of choices through search and
// accept, then the widget through key presses and clicks. The widget reports through two
// callbacks, which the fixture records in changes and firstFocus. Widget tests start with make,
// because the picker needs a shown host before it can take focus. optionNames reduces options to
// their names, an absent one becoming empty, so that order and content are compared together.
QStringList optionNames(const QList<Option>& options) {
    QStringList out;
    for (const auto& o : options) out << o.name.value_or(QString());
    return out;
}

TEST(CustomFieldValueChoices, SearchOffersMatchesInAnyCaseAndAnAddRowUnlessOneEqualsTheText) {
    CustomFieldValueChoices c;
    c.setSuggestions({{"1", "Red", {}}, {"2", "reddish", {}}, {"3", " Red", {}}, {"4", "Blue", {}}});
    EXPECT_EQ(optionNames(c.search("")), QStringList({"Red", "reddish", " Red", "Blue"}));
    // Matching ignores case and looks inside the word. No option equals "re", so the add row with
    // the typed text comes first.
    const auto re = c.search("re");
    EXPECT_EQ(re.first().key, CustomFieldValueChoices::kCreateKey);
    EXPECT_EQ(optionNames(re), QStringList({"re", "Red", "reddish", " Red"}));
    // "RED" equals "Red" apart from case, which is enough to leave out the add row.
    EXPECT_EQ(optionNames(c.search("RED")), QStringList({"Red", "reddish", " Red"}));
    // While suggestions are loading nothing is offered, not even the add row, since it is not yet
    // known whether the text exists.
    c.setLoading(true);
    EXPECT_TRUE(c.search("re").isEmpty());
    c.setLoading(false);

    // The selected value is offered only as an add row; a new value goes first from then on and
    // the same word in other capitals is not remembered twice.
    EXPECT_EQ(c.accept("  Green "), "Green");
    EXPECT_EQ(optionNames(c.search("green")), QStringList({"green"}));
    EXPECT_EQ(c.accept("GREEN"), "GREEN");
    // The second spelling was returned to the caller as typed, yet the remembered entry keeps its
    // first spelling.
    EXPECT_EQ(optionNames(c.allOptions()).first(), "Green");
    EXPECT_EQ(optionNames(c.allOptions()).count("GREEN"), 0);
    EXPECT_FALSE(c.accept("   "));
}

// Owns the host window and records what the picker reports. The host is declared last and so
// destroyed first, which means the callbacks never outlive the list and counter they write to.
class PickerTest : public ::testing::Test {
protected:
    QStringList changes;
    int firstFocus = 0;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    ProductCustomFieldSelect* make(ProductCustomFieldEntity field, const QString& value = {}) {
        auto* p = new ProductCustomFieldSelect(
            std::move(field), value, [this](const QString& v) { changes << v; }, [this] { ++firstFocus; }, host.get());
        // A second field gives the focus somewhere to go, so the picker can lose it and get it
        // back.
        auto* other = new QLineEdit(host.get());
        other->move(0, 400);
        host->resize(400, 500);
        host->show();
        return p;
    }
};

TEST_F(PickerTest, TheFirstFocusAsksOnceAndTypingThenEnterAcceptsANewValue) {
    auto* p = make({"f", "Colour", ""});
    EXPECT_EQ(p->tooltipIcon(), nullptr);
    p->input()->setFocus();
    QApplication::processEvents();
    // The other field was created after the picker, so it is the last child found.
    host->findChildren<QLineEdit*>().last()->setFocus();
    p->input()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(firstFocus, 1);
    p->setSuggestions({{"1", "Red", {}}, {"2", "Blue", {}}}, false);
    EXPECT_EQ(p->model().rowCount(), 2);

    QTest::keyClicks(p->input(), "bl");
    EXPECT_EQ(optionNames(p->model().options()), QStringList({"bl", "Blue"}));
    // The add row "bl" is first and Blue second, so it takes two presses of Down to reach Blue.
    QTest::keyClick(p->input(), Qt::Key_Down);
    QTest::keyClick(p->input(), Qt::Key_Down);
    QTest::keyClick(p->input(), Qt::Key_Return);
    EXPECT_EQ(changes, QStringList({"Blue"}));
    EXPECT_TRUE(p->chip()->isVisibleTo(host.get()));
    EXPECT_FALSE(p->suggestionsOpen());
    EXPECT_TRUE(p->input()->text().isEmpty());

    // No row is highlighted this time, so Return takes the typed text, trimmed.
    QTest::keyClicks(p->input(), " Teal ");
    QTest::keyClick(p->input(), Qt::Key_Return);
    EXPECT_EQ(changes.last(), "Teal");
    QTest::keyClicks(p->input(), "t");
    EXPECT_EQ(optionNames(p->model().options()).mid(0, 1), QStringList({"t"}));

    // Clearing is reported as an empty string, through the same callback as a chosen value.
    QTest::mouseClick(p->clearButton(), Qt::LeftButton);
    EXPECT_EQ(changes.last(), "");
    EXPECT_FALSE(p->chip()->isVisibleTo(host.get()));
    EXPECT_EQ(p->input()->placeholderText(), tr("ENTER_VALUE"));
}

TEST_F(PickerTest, ASystemFieldShowsItsTooltipAndAGivenValueStartsSelected) {
    // The given value is trimmed and shown as chosen without any typing.
    auto* p = make({"f", "Package code", "PACKAGE_CODE_OFD"}, "  123  ");
    ASSERT_NE(p->tooltipIcon(), nullptr);
    EXPECT_EQ(p->tooltipIcon()->toolTip(), tr("PACKAGE_CODE_OFD_TOOLTIP"));
    EXPECT_TRUE(p->chip()->isVisibleTo(host.get()));
    EXPECT_EQ(p->chip()->text(), "123");
    p->input()->setFocus();
    QApplication::processEvents();
    p->setSuggestions({}, true);
    // Loading with no suggestions must leave the list empty rather than show an add row.
    EXPECT_EQ(p->model().rowCount(), 0);
    p->setSuggestions({}, false);
    EXPECT_EQ(p->model().rowCount(), 0);  // the selected value is not offered again
}

}  // namespace
}  // namespace tovix::test
