/*
 * Checks the main window's title text, the page it shows and how an interceptor holds back
 * closing.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace tovix::app {
namespace {

TEST(MainWindow, TitleAndPlaceholderPage) {
    EXPECT_EQ(MainWindow::windowTitleFor(QStringLiteral("2.0.0"), QStringLiteral("15")), QStringLiteral("TOVIX 2.0 Desktop (2.0.0+15)"));
    MainWindow w;
    w.showPage(new PlaceholderPage(QStringLiteral("/authDomain")));
    auto* label = w.currentPage()->findChild<QLabel*>(QStringLiteral("routeName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("/authDomain"));
}

TEST(MainWindow, CloseIsInterceptedUntilClosedForReal) {
    MainWindow w;
    w.show();
    int intercepted = 0;
    w.setCloseInterceptor([&] { ++intercepted; });
    // The interceptor takes the place of the close: it runs once and the window stays visible.
    w.close();
    EXPECT_EQ(intercepted, 1);
    EXPECT_TRUE(w.isVisible());
    // Hides the window although the interceptor is still set.
    w.closeNow();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace tovix::app
