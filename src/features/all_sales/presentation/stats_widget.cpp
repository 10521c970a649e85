#include "features/all_sales/presentation/stats_widget.h"

#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::all_sales {

namespace {
constexpr int kBadge = 48;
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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("salesTileTitle"));
    title_->setWordWrap(true);
    texts->addWidget(title_);
    auto* figure = new QHBoxLayout;
    figure->setSpacing(0);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("salesTileValue"));
    unit_ = new QLabel(this);
    unit_->setObjectName(QStringLiteral("salesTileUnit"));
    figure->addWidget(value_, 0, Qt::AlignBaseline);
    figure->addWidget(unit_, 0, Qt::AlignBaseline);
    figure->addStretch(1);
    texts->addLayout(figure);
    head->addLayout(texts, 1);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("salesTileBadge"));
    badge_->setFixedSize(kBadge, kBadge);
    badge_->setAlignment(Qt::AlignCenter);
    head->addWidget(badge_, 0, Qt::AlignTop);
    column->addLayout(head);
    rule_ = new DottedLine(-1, this);
    rule_->setObjectName(QStringLiteral("salesTileRule"));
    column->addWidget(rule_);
    auto* linesBox = new QWidget(this);
    flow_ = new FlowLayout(16, 12, linesBox);
    flow_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(linesBox);
}

void StatsWidget::setStatistics(const Statistics& s) {
    if (filled_ && s == shown_) return;
    title_->setText(s.title);
    value_->setText(s.value);
    unit_->setText(s.unit);
    if (!filled_ || s.icon != shown_.icon) {
        const AppIcon icon(s.icon + QStringLiteral(".svg"), 24, 24, AppIcons::kBrandBlue);
        badge_->setPixmap(s.icon.isEmpty() ? QPixmap() : icon.pixmap(devicePixelRatioF()));
    }
    filled_ = true;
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
    for (int i = 0; i < s.children.size(); ++i) {
        lines_[i].first->setText(s.children[i].label);
        lines_[i].second->setText(s.children[i].value);
    }
    shown_ = s;
}

}  // namespace tovix::all_sales
