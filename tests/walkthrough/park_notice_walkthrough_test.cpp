// A sale parked from the sale screen: the notice "Заказ … отложен" shows for its seconds where it
// covers nothing the cashier needs for the next sale, the search and its buttons above all.

#include "walkthrough_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>

namespace tovix::app::park_notice {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class ParkNoticeWalkthrough : public ShellWalkthrough {};

TEST_F(ParkNoticeWalkthrough, TheParkedSalesNoticeCoversNeitherTheSearchNorItsButtons) {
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
    QRect at;
    QWidget* pages = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* notice : QApplication::allWidgets()) {
                auto* bar = qobject_cast<AppFlashBar*>(notice);
                if (!bar || !bar->isVisible() || !bar->message().contains(number)) continue;
                at = inPagesWindow(bar);
                pages = bar->window();
                return true;
            }
            return false;
        },
        10s))
        << "the notice names the parked order " << number.toStdString();
    shot(tag + QStringLiteral("_notice"));
    EXPECT_EQ(pages, page->window()) << "over the page";
    EXPECT_TRUE(page->window()->rect().contains(at)) << "inside the window";
    auto* bar = page->body()->leftPanel()->searchBar();
    for (QWidget* needed : {static_cast<QWidget*>(bar), static_cast<QWidget*>(bar->returnButton()), static_cast<QWidget*>(bar->parkedButton()),
                            static_cast<QWidget*>(bar->cashboxButton()), static_cast<QWidget*>(page->body()->leftPanel()->orderNumberLabel())}) {
        if (!needed || !needed->isVisible()) continue;
        EXPECT_FALSE(at.intersects(inPagesWindow(needed))) << needed->metaObject()->className() << " " << needed->objectName().toStdString() << " lies under the notice";
    }
}

}  // namespace
}  // namespace tovix::app::park_notice
