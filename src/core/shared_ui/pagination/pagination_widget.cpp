/*
 * Draws the page navigator and the page-size button, both of which report a choice and wait to be
 * told the result. A click on an arrow or a number emits the wanted page; the shown page moves
 * when the host calls setPages, which throws away the number buttons and builds them again from
 * the computed item list. The size button works alike: a menu entry emits its limit, and setLimit
 * renews the caption and the ticks.
 */
#include "core/shared_ui/pagination/pagination_widget.h"

#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/pagination/pagination_items.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace tovix {

namespace {
QPushButton* itemButton(const QString& text, bool selected, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // 40 square, wider where the number needs it ("40000" of a shop's catalogue).
    QFont bold = b->font();
    // Measured at 16 pixels, the size of the selected style, although other pages are drawn at 14,
    // so a button keeps its width when its page becomes current. A text 20 wide gives 36 and is
    // raised to 40; one 45 wide gives 61.
    bold.setPixelSize(16);
    bold.setWeight(QFont::DemiBold);
    b->setFixedSize(std::max(40, QFontMetrics(bold).horizontalAdvance(text) + 16), 40);
    b->setObjectName(selected ? QStringLiteral("paginationSelected") : QStringLiteral("paginationPage"));
    b->setStyleSheet(selected ? QStringLiteral("QPushButton { border: 1px solid #CFCFCF; border-radius: 16px; font-size: 16px; font-weight: 600; background: transparent; }")
                              : QStringLiteral("QPushButton { border: none; border-radius: 16px; font-size: 14px; font-weight: 600; background: transparent; }"
                                               "QPushButton:hover { background: #F5F5F5; }"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

PaginationWidget::PaginationWidget(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto arrow = [&](const QString& name, const QString& glyph, int delta) {
        auto* b = new QPushButton(glyph, this);
        b->setObjectName(name);
        b->setFixedSize(40, 40);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 20px; color: #4993DD; font-size: 16px; font-weight: 700; background: transparent; }"
                                        "QPushButton:hover { background: #F5F5F5; }"));
        connect(b, &QPushButton::clicked, this, [this, delta] {
            // The limits are checked at click time against the latest values from setPages, so one
            // connection serves for good. On page 1 the left arrow emits nothing, and on the last
            // page neither does the right one.
            const int next = current_ + delta;
            if (delta < 0 && current_ > 1) Q_EMIT pageChanged(next);
            if (delta > 0 && current_ < total_) Q_EMIT pageChanged(next);
        });
        return b;
    };
    row->addWidget(arrow(QStringLiteral("paginationPrevious"), QStringLiteral("‹"), -1));
    items_ = new QHBoxLayout;
    items_->setSpacing(8);
    row->addLayout(items_);
    row->addWidget(arrow(QStringLiteral("paginationNext"), QStringLiteral("›"), +1));
}

void PaginationWidget::setPages(int currentPage, int totalPages) {
    current_ = currentPage;
    total_ = totalPages;
    rebuild();
}

void PaginationWidget::rebuild() {
    // Taking an item out of the layout deletes neither the item nor its widget, so both are
    // disposed of here. An emptied layout returns null, which ends the loop.
    while (auto* item = items_->takeAt(0)) {
        // Hidden at once: a deferred delete waits for the event loop level it was asked in.
        if (auto* w = item->widget()) {
            w->hide();
            // Deferred because the host may call setPages while handling pageChanged, when the
            // clicked button is still in the middle of emitting its signal.
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& item : buildPaginationItems(current_, total_)) {
        if (item.kind == PaginationItem::Kind::ellipsis) {
            auto* dots = new QLabel(QStringLiteral("..."), this);
            dots->setObjectName(QStringLiteral("paginationEllipsis"));
            dots->setFixedSize(40, 40);
            dots->setAlignment(Qt::AlignCenter);
            items_->addWidget(dots);
            continue;
        }
        auto* b = itemButton(QString::number(item.page), item.selected, this);
        // The current page's button is left unconnected, so clicking it does not ask for the page
        // already shown.
        if (!item.selected) {
            // The page is read back from the button's text, which therefore has to remain a plain
            // number without grouping or decoration.
            connect(b, &QPushButton::clicked, this, [this, b] { Q_EMIT pageChanged(b->text().toInt()); });
        }
        items_->addWidget(b);
    }
}

// Walks the layout, not the child widgets, so old buttons still waiting for deletion are not
// counted.
QStringList PaginationWidget::itemTexts() const {
    QStringList out;
    for (int i = 0; i < items_->count(); ++i) {
        QWidget* w = items_->itemAt(i)->widget();
        if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    }
    return out;
}

PaginationSortWidget::PaginationSortWidget(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("paginationSort"));
    // In a sheet, Enter is for the sheet's list, never this menu.
    setAutoDefault(false);
    setFixedHeight(48);
    setMinimumWidth(48 + 128);
    setIcon(AppIcons::filter().icon());
    setIconSize(QSize(20, 20));
    setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #CFCFCF; border-radius: 16px; font-size: 14px; font-weight: 600; padding: 0 14px; background: white; text-align: left; }"
                                 "QPushButton::menu-indicator { width: 0; image: none; }"));
    menu_ = new QMenu(this);
    menu_->setStyleSheet(QStringLiteral("QMenu { background: white; border-radius: 16px; } QMenu::item { padding: 10px 24px; }"));
    // With a menu set, a press on the button opens it. The button does not take ownership through
    // this call; the menu's parent, given above, does that.
    setMenu(menu_);
    refresh();
}

// Emits no signal, so a host can call it from its limitChanged handler without starting a loop.
void PaginationSortWidget::setLimit(int limit) {
    limit_ = limit;
    refresh();
}

// The caption and the ticks both come from limit_. A limit outside the offered choices, such as
// 15, still shows in the caption but ticks no entry.
void PaginationSortWidget::refresh() {
    setText(trArg(QStringLiteral("SHARED_PAGINATION_SHOW_BY"), QStringLiteral("limit"), QString::number(limit_)));
    menu_->clear();
    for (int choice : paginationLimits()) {
        QAction* a = menu_->addAction(trArg(QStringLiteral("SHARED_PAGINATION_ROWS"), QStringLiteral("count"), QString::number(choice)));
        a->setData(choice);
        a->setCheckable(true);
        a->setChecked(choice == limit_);
        connect(a, &QAction::triggered, this, [this, choice] { Q_EMIT limitChanged(choice); });
    }
}

}  // namespace tovix
