/*
 * Builds small windows with known faults beside widgets that are in order, and checks that
 * layoutFaults names the first and keeps quiet about the second. Each test shows its window and
 * lets the pending events run before it asks, because sizes, styles and scroll bars settle only
 * then. The same goes after every later change to a style or a model. The answers are lines of
 * text, so the tests search them for a kind of fault or for a widget's quoted object name or text.
 */
#include "layout_check.h"

#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/styles/tovix_scroll_behavior.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

namespace tovix::test {
namespace {

// Matches any part of a line and is case-sensitive; an empty list mentions nothing.
bool mentions(const QStringList& faults, const QString& what) {
    return std::any_of(faults.begin(), faults.end(), [&](const QString& f) { return f.contains(what); });
}

TEST(LayoutCheck, ACutLabelAWidgetPastItsParentAndAFramedDialogAreFaultsAnElidedNameIsNot) {
    QWidget window;
    window.resize(400, 200);
    auto* cut = new QLabel(QStringLiteral("A heading far too long for the width it has"), &window);
    cut->setObjectName(QStringLiteral("cutHeading"));
    // 60 pixels cannot hold this heading on one line, and a plain label neither wraps nor elides
    // it.
    cut->setGeometry(0, 0, 60, 20);
    auto* fits = new QLabel(QStringLiteral("Fits"), &window);
    fits->setGeometry(0, 30, 200, 20);
    auto* elided = new ElidedLabel(QStringLiteral("A customer name far too long for its tile, shown whole on hover"), &window);
    elided->setObjectName(QStringLiteral("elidedName"));
    // As narrow as the cut heading, but this label shortens its own text, so the missing end is
    // intended.
    elided->setGeometry(0, 60, 60, 20);
    auto* wrapped = new QLabel(QStringLiteral("A description that wraps onto the lines below it"), &window);
    wrapped->setWordWrap(true);
    // The text is wider than 80 pixels, but with word wrap it has 100 pixels of height for its
    // lines: width alone must not make it a fault.
    wrapped->setGeometry(0, 90, 80, 100);
    auto* outside = new QPushButton(QStringLiteral("+2"), &window);
    outside->setObjectName(QStringLiteral("pastTheEdge"));
    // Reaches from x = 380 to 420 in a window 400 wide, so 20 pixels lie outside; downwards it
    // ends at 190 of 200 and fits.
    outside->setGeometry(380, 150, 40, 40);
    window.show();
    QApplication::processEvents();

    QStringList faults = layoutFaults(&window);
    EXPECT_TRUE(mentions(faults, QStringLiteral("'cutHeading'"))) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, QStringLiteral("'pastTheEdge'"))) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(mentions(faults, QStringLiteral("\"Fits\"")));
    EXPECT_FALSE(mentions(faults, QStringLiteral("'elidedName'")));
    EXPECT_FALSE(mentions(faults, QStringLiteral("wraps onto")));
    // The exact count also catches a false report on a widget that the checks above do not name.
    EXPECT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();

    // A dialog with a parent is still a window of its own, and with the default flags it gets a
    // frame. It is found from the parent window, so the check follows child dialogs too. Declared
    // after the window, it is destroyed first, before the parent could delete it.
    QDialog framed(&window);
    framed.setObjectName(QStringLiteral("framedDialog"));
    framed.resize(100, 100);
    framed.show();
    QApplication::processEvents();
    faults = layoutFaults(&window);
    EXPECT_TRUE(mentions(faults, QStringLiteral("a window of its own with a frame: QDialog 'framedDialog'"))) << faults.join(QLatin1Char('\n')).toStdString();
}

// A list of rows wider than it shows scrolls sideways and hides the end of each row; a list
// whose rows fit does not.
TEST(LayoutCheck, AListOfRowsThatScrollsSidewaysIsAFault) {
    QWidget window;
    window.resize(400, 300);
    auto* wide = new QListWidget(&window);
    wide->setObjectName(QStringLiteral("wideRows"));
    wide->setGeometry(0, 0, 200, 100);
    wide->addItem(QStringLiteral("A row far wider than the list that shows it, so the end of it is hidden"));
    auto* fits = new QListWidget(&window);
    fits->setObjectName(QStringLiteral("rowsThatFit"));
    // The same size as the list above, so only the length of the row tells the two apart.
    fits->setGeometry(0, 110, 200, 100);
    fits->addItem(QStringLiteral("Fits"));
    window.show();
    QApplication::processEvents();

    const QStringList faults = layoutFaults(&window);
    EXPECT_TRUE(mentions(faults, QStringLiteral("list scrolls sideways"))) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, QStringLiteral("'wideRows'"))) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(mentions(faults, QStringLiteral("'rowsThatFit'"))) << faults.join(QLatin1Char('\n')).toStdString();
}

// With the application's palette the toolkit draws a white thumb on a grey groove: at the first
// rows the grey below reads as a thumb at the far end. The application's bars show a grey thumb.
TEST(LayoutCheck, AScrollBarWhoseThumbDoesNotStandOutIsAFault) {
    QWidget window;
    window.resize(400, 300);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
    palette.setColor(QPalette::Button, Qt::white);
    // Set before the list is made, so that the list and its scroll bars take these colours from
    // the window.
    window.setPalette(palette);
    auto* rows = new QListWidget(&window);
    rows->setObjectName(QStringLiteral("manyRows"));
    rows->setGeometry(0, 0, 200, 200);
    // A hundred rows cannot fit in 200 pixels, so the vertical bar has something to scroll; the
    // texts are short, so that no sideways bar adds a second fault.
    for (int i = 0; i < 100; ++i) rows->addItem(QStringLiteral("Row %1").arg(i));
    window.show();
    QApplication::processEvents();
    // Runs the whole check afresh on each call and keeps only the thumb faults, so other findings
    // in this window do not change the count.
    auto scrollFaults = [&] {
        QStringList found;
        for (const QString& f : layoutFaults(&window)) {
            if (f.contains(QStringLiteral("scroll bar thumb"))) found << f;
        }
        return found;
    };
    EXPECT_EQ(scrollFaults().size(), 1) << layoutFaults(&window).join(QLatin1Char('\n')).toStdString();

    TovixScrollBehavior::styleScrollBars(rows);
    QApplication::processEvents();
    EXPECT_TRUE(scrollFaults().isEmpty()) << scrollFaults().join(QLatin1Char('\n')).toStdString();
    // The thumb now stands at the other end of its groove, and it must stand out there as well as
    // at the first rows.
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(scrollFaults().isEmpty()) << scrollFaults().join(QLatin1Char('\n')).toStdString();
}

// The application's grids draw their headers in the font and with the padding of their style
// sheet: a title that fits the widget's own font may still be cut inside the section's padding.
TEST(LayoutCheck, AHeaderTitleCutInsideItsStyledSectionIsAFaultAndAWrappedOneNeedsTheHeightOfItsLines) {
    QWidget window;
    window.resize(600, 300);
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Дата регистрации"), QStringLiteral("ID")});
    auto* grid = new QTableView(&window);
    grid->setObjectName(QStringLiteral("styledGrid"));
    grid->setGeometry(0, 0, 500, 200);
    // The view does not take ownership of the model, which therefore lives on the stack beside it.
    grid->setModel(&model);
    appGridConfiguration(64).applyTo(grid);
    // Set after the configuration, so that these widths replace any it gave. The date title is too
    // long for 180 less the padding, while "ID" has ample room in 150: one fault is expected, not
    // two.
    grid->setColumnWidth(0, 180);
    grid->setColumnWidth(1, 150);
    window.show();
    QApplication::processEvents();
    auto headerFaults = [&] {
        QStringList found;
        for (const QString& f : layoutFaults(&window)) {
            // The text covers both kinds of header fault, a title cut in its width and one cut
            // below.
            if (f.contains(QStringLiteral("header cut"))) found << f;
        }
        return found;
    };
    const QStringList cut = headerFaults();
    ASSERT_EQ(cut.size(), 1) << layoutFaults(&window).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cut.front().contains(QStringLiteral("Дата регистрации"))) << cut.front().toStdString();

    // Wrapped, its two lines need the height the section's padding leaves them.
    model.setHeaderData(0, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap), Qt::TextAlignmentRole);
    // The wrap flag reaches the header through the model's alignment role and the column stays 180
    // wide, so the fault moves from the width to the height.
    QApplication::processEvents();
    const QStringList below = headerFaults();
    ASSERT_EQ(below.size(), 1) << below.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(below.front().contains(QStringLiteral("header cut below"))) << below.front().toStdString();
    // A sheet on the header itself takes precedence over one inherited from the grid. With only 4
    // pixels of padding above and below, both lines fit, though the column is no wider.
    grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 4px 16px; }"));
    QApplication::processEvents();
    EXPECT_TRUE(headerFaults().isEmpty()) << headerFaults().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace tovix::test
