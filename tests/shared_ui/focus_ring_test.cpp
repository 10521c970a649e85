// The ring shows where a key moved the focus, and only there: Qt also focuses a window's first
// control "by Tab" when the window opens or a scaled sheet takes the keys, which no key did.

#include "core/shared_ui/focus_ring.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace tovix {
namespace {

TEST(FocusRing, RingsWhatTabReachesButNotWhatAWindowFocusesAsItOpens) {
    installFocusRing();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("first"), &window);
    auto* second = new QPushButton(QStringLiteral("second"), &window);
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // As Qt hands the first control the keys when its window opens.
    second->setFocus(Qt::OtherFocusReason);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_EQ(ringedWidget(), nullptr);

    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(ringedWidget(), second);
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_EQ(ringedWidget(), first);

    // A click moves the keys without a ring.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(ringedWidget(), nullptr);
}

}  // namespace
}  // namespace tovix
