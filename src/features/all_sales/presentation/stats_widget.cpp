/*
 * Builds a statistics tile once and then updates it in place. StatisticsHead::build lays the head
 * into a new column of the tile and returns pointers to its parts, and StatsWidget adds a wrapping
 * box of lines beneath it in the same column. Data comes in through setStatistics, which compares
 * it with the copy kept from the last call, hands the head to StatisticsHead::show, and adds or
 * removes line widgets before writing their texts.
 */
#include "features/all_sales/presentation/stats_widget.h"

#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::all_sales {

namespace {
// The style sheet's 24px badge radius is half of this, which turns the square into a circle; the
// two numbers change together.
constexpr int kBadge = 48;
}

// The column becomes the tile's own layout, so the tile must not have one yet. The parts are
// children of the tile, which deletes them; the returned struct only points at them and can be
// copied freely.
StatisticsHead StatisticsHead::build(QFrame* tile, const QString& prefix) {
    StatisticsHead h;
    h.column = new QVBoxLayout(tile);
    h.column->setContentsMargins(16, 16, 16, 16);
    h.column->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    h.title = new QLabel(tile);
    h.title->setObjectName(prefix + QStringLiteral("Title"));
    h.title->setWordWrap(true);
    texts->addWidget(h.title);
    auto* figure = new QHBoxLayout;
    figure->setSpacing(0);
    h.value = new QLabel(tile);
    h.value->setObjectName(prefix + QStringLiteral("Value"));
    h.unit = new QLabel(tile);
    h.unit->setObjectName(prefix + QStringLiteral("Unit"));
    // Baseline alignment sets the smaller unit on the same text line as the value, and the stretch
    // after them keeps the two side by side at the left.
    figure->addWidget(h.value, 0, Qt::AlignBaseline);
    figure->addWidget(h.unit, 0, Qt::AlignBaseline);
    figure->addStretch(1);
    texts->addLayout(figure);
    head->addLayout(texts, 1);
    h.badge = new QLabel(tile);
    h.badge->setObjectName(prefix + QStringLiteral("Badge"));
    h.badge->setFixedSize(kBadge, kBadge);
    h.badge->setAlignment(Qt::AlignCenter);
    head->addWidget(h.badge, 0, Qt::AlignTop);
    h.column->addLayout(head);
    h.rule = new DottedLine(-1, tile);
    h.rule->setObjectName(prefix + QStringLiteral("Rule"));
    h.column->addWidget(h.rule);
    return h;
}

void StatisticsHead::show(const Statistics& next, const Statistics* shown) {
    title->setText(next.title);
    value->setText(next.value);
    unit->setText(next.unit);
    // An empty icon name clears the picture and leaves the bare circle.
    if (!shown || next.icon != shown->icon) {
        const AppIcon icon(next.icon + QStringLiteral(".svg"), 24, 24, AppIcons::kBrandBlue);
        badge->setPixmap(next.icon.isEmpty() ? QPixmap() : icon.pixmap(badge->devicePixelRatioF()));
    }
}

StatsWidget::StatsWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("salesTile"));
    setStyleSheet(QStringLiteral("#salesTile{background:white;border:1px solid #EAEDF2;border-radius:16px;}"
                                 "QLabel#salesTileTitle{font-size:15px;color:#616161;}"
                                 "QLabel#salesTileValue{font-size:24px;font-weight:600;color:#1F78FF;}"
                                 "QLabel#salesTileUnit{font-size:14px;color:#1F78FF;}"
                                 "QLabel#salesTileBadge{background:#E8F1FF;border-radius:24px;}"
                                 "QLabel#salesTileLineLabel{font-size:12px;color:#616161;}"
                                 "QLabel#salesTileLineValue{font-size:14px;font-weight:600;color:#1F78FF;}"));
    head_ = StatisticsHead::build(this, QStringLiteral("salesTile"));
    auto* linesBox = new QWidget(this);
    flow_ = new FlowLayout(16, 12, linesBox);
    flow_->setContentsMargins(0, 0, 0, 0);
    head_.column->addWidget(linesBox);
}

void StatsWidget::setStatistics(const Statistics& s) {
    // shown_ starts out equal to an empty Statistics, so the flag keeps a first, empty one from
    // passing for a tile already shown.
    if (filled_ && s == shown_) return;
    head_.show(s, filled_ ? &shown_ : nullptr);
    filled_ = true;
    // lines_ and lineBoxes_ run in parallel and shrink together; deleting a box deletes its two
    // labels. Going from four lines to two drops the last two boxes and reuses the first two.
    while (lines_.size() > s.children.size()) {
        lines_.removeLast();
        delete lineBoxes_.takeLast();
    }
    while (lines_.size() < s.children.size()) {
        auto* box = new QWidget(flow_->parentWidget());
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("salesTileLineLabel"));
        auto* value = new QLabel(box);
        value->setObjectName(QStringLiteral("salesTileLineValue"));
        stack->addWidget(label);
        stack->addWidget(value);
        flow_->addWidget(box);
        lines_.push_back({label, value});
        lineBoxes_.push_back(box);
    }
    // Both lists now have the same length, so one index serves them.
    for (int i = 0; i < s.children.size(); ++i) {
        lines_[i].first->setText(s.children[i].label);
        lines_[i].second->setText(s.children[i].value);
    }
    shown_ = s;
}

}  // namespace tovix::all_sales
