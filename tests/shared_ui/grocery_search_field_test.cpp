#include "core/shared_ui/fields/grocery_search_field.h"

#include "kit_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tovix {
namespace {

using GrocerySearchFieldTest = test::KitTest;

// The outline's colour as drawn, in the middle of the box's left edge.
QColor outlineDrawn(GrocerySearchField* field) {
    const QImage shot = field->grab().toImage();
    return shot.pixelColor(1, shot.height() / 2);
}

// The outline shows the unfocused colour until the input has the keys, blue while it has them,
// and the unfocused colour again once they move on; the box draws what it reports.
TEST_F(GrocerySearchFieldTest, TheOutlineFollowsTheInputsFocus) {
    auto* column = new QVBoxLayout(window.get());
    auto* field = new GrocerySearchField(window.get());
    field->setBorderColor(QColor(0xEA, 0xEA, 0xEA));
    field->setFillColor(QColor(0xF5, 0xF5, 0xF5));
    auto* other = new QLineEdit(window.get());
    column->addWidget(field);
    column->addWidget(other);
    other->setFocus();
    showWindow();
    EXPECT_EQ(field->height(), 56);
    const QColor grey(0xEA, 0xEA, 0xEA), blue(0x1F, 0x78, 0xFF);

    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->borderColor(), grey);
    EXPECT_EQ(outlineDrawn(field), grey);
    field->setFocus();  // the box hands the keys to its input
    ASSERT_TRUE(field->input()->hasFocus());
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(outlineDrawn(field), blue);
    other->setFocus();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(outlineDrawn(field), grey);
    // A click on the box's padding, beside the input, gives the input the keys too.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    EXPECT_TRUE(field->input()->hasFocus());
    EXPECT_EQ(outlineDrawn(field), blue);
}

// Edits report the whole text and Enter submits it; a field of several lines breaks the line on
// Enter unless its keyboard action is a search.
TEST_F(GrocerySearchFieldTest, EditsAndEnterReachTheOwnerInOneAndSeveralLines) {
    auto* column = new QVBoxLayout(window.get());
    auto* line = new GrocerySearchField(window.get());
    auto* note = new GrocerySearchField(window.get(), 5);
    note->setTextInputAction(GrocerySearchField::TextInputAction::newline);
    auto* query = new GrocerySearchField(window.get(), 3);
    column->addWidget(line);
    column->addWidget(note);
    column->addWidget(query);
    showWindow();
    ASSERT_TRUE(line->input() && !line->textInput());
    ASSERT_TRUE(note->textInput() && !note->input());

    QSignalSpy changed(line, &GrocerySearchField::changed);
    QSignalSpy submitted(line, &GrocerySearchField::submitted);
    line->setFocus();
    QTest::keyClicks(line->input(), "tea");
    line->setText("rice");  // put in by the program: no edit of the cashier's
    QTest::keyClick(line->input(), Qt::Key_Return);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.last().at(0).toString(), "tea");
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), "rice");

    QSignalSpy noteSubmitted(note, &GrocerySearchField::submitted);
    note->setFocus();
    QTest::keyClicks(note->textInput(), "call");
    QTest::keyClick(note->textInput(), Qt::Key_Return);
    QTest::keyClicks(note->textInput(), "back");
    EXPECT_EQ(note->text(), "call\nback");
    EXPECT_TRUE(noteSubmitted.isEmpty());

    QSignalSpy querySubmitted(query, &GrocerySearchField::submitted);
    query->setFocus();
    QTest::keyClicks(query->textInput(), "Ali");
    QTest::keyClick(query->textInput(), Qt::Key_Return);
    EXPECT_EQ(query->text(), "Ali");
    ASSERT_EQ(querySubmitted.size(), 1);
    EXPECT_EQ(querySubmitted.at(0).at(0).toString(), "Ali");
}

}  // namespace
}  // namespace tovix
