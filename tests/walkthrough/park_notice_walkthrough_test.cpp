// A sale parked from the sale screen: the notice "Заказ … отложен" shows where every notice of the
// program shows, at the top of the window, whole and centred, not over a pane it could be cut at.

#include "walkthrough_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QMap>

#include <optional>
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
    // It slides in from the right edge; a person clicks once it stands still.
    settle();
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

    // The parked orders' sheet keeps its title and round close button first on either tab, the
    // drafts' empty one included: a click where the button is closes the sheet.
    auto* parked = openDraftsAndParked(page);
    ASSERT_NE(parked, nullptr);
    ASSERT_TRUE(waitUntil([&] { return parked->bloc()->state().getDraftsStatus == SubmissionStatus::success && parked->bloc()->state().getPostponesStatus == SubmissionStatus::success; }, 10s));
    auto* close = parked->findChild<QAbstractButton*>(QStringLiteral("customTitleCloseButton"));
    ASSERT_NE(close, nullptr);
    QMap<int, QRect> closeAt;
    std::optional<int> emptyTab;
    for (int turn = 0; turn < 2; ++turn) {
        settle();
        closeAt.insert(parked->tab(), inPagesWindow(close));
        if (parked->emptyNotice()->isVisible()) emptyTab = parked->tab();
        shot(tag + QStringLiteral("_parked_tab_%1").arg(parked->tab()));
        keyToTheFocusWindow(Qt::Key_Tab, Qt::ControlModifier);
        settle();
    }
    ASSERT_EQ(closeAt.size(), 2) << "Ctrl+Tab turns the tab";
    ASSERT_TRUE(emptyTab.has_value()) << "the drafts' tab is empty, the parked one holds the sale";
    EXPECT_EQ(closeAt.value(0), closeAt.value(1)) << "the close button stays where it is on the empty tab";
    if (parked->tab() != *emptyTab) keyToTheFocusWindow(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return parked->tab() == *emptyTab; }, 5s));
    clickAsAPerson(close->window(), closeAt.value(1 - *emptyTab).center());
    EXPECT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr; }, 5s)) << "a click where the button was closes the sheet";
}

}  // namespace
}  // namespace tovix::app::park_notice
