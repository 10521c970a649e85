// A sale parked from the sale screen: the notice "Заказ … отложен" shows where every notice of the
// program shows, at the top of the window, whole and centred, not over a pane it could be cut at.

#include "walkthrough_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>

#include <cstdlib>

namespace tovix::app::park_notice {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class ParkNoticeWalkthrough : public ShellWalkthrough {};

TEST_F(ParkNoticeWalkthrough, TheParkedSalesNoticeShowsWholeAtTheTopOfTheWindow) {
    const QString tag = QStringLiteral("park_notice");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(onASaleWithOneScannedLine(tag, page));
    const QString number = page->bloc()->state().order.orderNumber.value_or(QString());

    keyToTheFocusWindow(Qt::Key_O);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>(QStringLiteral("postponeSheet"))) != nullptr; }, 10s)) << "O opens the park sheet";
    QAbstractButton* preset = nullptr;
    for (auto* b : sheet->findChildren<QAbstractButton*>(QStringLiteral("postponePreset"))) {
        if (!preset && b->isVisible()) preset = b;
    }
    ASSERT_NE(preset, nullptr);
    clickAsAPerson(preset);
    if (auto* print = sheet->findChild<QCheckBox*>(QStringLiteral("postponePrint")); print && print->isChecked()) clickAsAPerson(print);
    auto* apply = sheet->findChild<QAbstractButton*>(QStringLiteral("postponeApply"));
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(waitUntil([&] { return apply->isEnabled(); }, 5s));
    clickAsAPerson(apply);

    // Where a widget lies in the window of the pages, which the notice shares with the page.
    const auto inPagesWindow = [](const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    QPointer<AppFlashBar> shownBar;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* notice : QApplication::allWidgets()) {
                auto* bar = qobject_cast<AppFlashBar*>(notice);
                if (!bar || !bar->isVisible() || !bar->message().contains(number)) continue;
                shownBar = bar;
                return true;
            }
            return false;
        },
        10s))
        << "the notice names the parked order " << number.toStdString();
    shot(tag + QStringLiteral("_notice"));
    ASSERT_TRUE(shownBar) << "the notice stays its seconds";
    const QRect at = inPagesWindow(shownBar);
    EXPECT_EQ(shownBar->window(), page->window()) << "over the page";
    EXPECT_TRUE(page->window()->rect().contains(at)) << "whole inside the window";
    EXPECT_EQ(at.top(), AppFlashBar::kTopMargin) << "32 below the window's top";
    EXPECT_LE(std::abs(at.center().x() - page->window()->rect().center().x()), 1) << "centred in the window, not over the cart";
}

}  // namespace
}  // namespace tovix::app::park_notice
