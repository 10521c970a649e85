/*
 * Turns debt totals into statistics tiles and draws them. debtStatistics and repaymentStatistics
 * build plain values with their texts already translated and formatted; ClientDebtStatTileWidget
 * shows one such value, leaving the heading to StatisticsHead and keeping the lines below in its
 * own grid. The widget remembers the value last shown, which lets it skip an equal one and hand
 * the previous one to the heading. Each change of lines ends in arrangeLines, as the layout
 * depends on the widths of the texts.
 */
#include "features/clients_debt_module/presentation/client_debt_stat_tiles.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::clients_debt {

namespace {

QString money(double amount, const QString& currency) { return formatNumber(amount) + QLatin1Char(' ') + currency; }

Statistics::Child line(const char* key, QString value) { return {tovix::tr(QString::fromLatin1(key)), std::move(value)}; }

}  // namespace

QList<Statistics> debtStatistics(const ClientDebtStatsEntity& s, const QString& defaultCurrency, const QString& retailCurrency) {
    // System repayments are part of the paid total and are taken out of the first line, so the
    // lines add up to the debt: 1000 owed, 600 paid, 100 of it by the system gives 500, 100 and
    // 400 remaining. The heading uses the default currency, the lines the retail one.
    Statistics amounts{QStringLiteral("debt"),
                       tovix::tr(QStringLiteral("DEBT_TOTAL_AMOUNT")),
                       formatNumber(s.totalDebtAmount),
                       QLatin1Char(' ') + defaultCurrency,
                       {line("DEBT_REPAYMENTS_SUM", money(s.totalPaidAmount - s.totalSystemRepaymentAmount, retailCurrency)),
                        line("DEBT_SYSTEM_REPAYMENTS", money(s.totalSystemRepaymentAmount, retailCurrency)),
                        line("DEBT_REMAINING", money(s.totalDebtAmount - s.totalPaidAmount, retailCurrency))}};
    const QString debts = tovix::tr(QStringLiteral("DEBT_DEBTS_SUFFIX"));
    // The heading counts clients and picks its plural by that number; the lines share one fixed
    // suffix. notPaidDebtsAmount is shown as a count, without a currency.
    Statistics debtors{QStringLiteral("profile"),
                       tovix::tr(QStringLiteral("DEBT_DEBTORS_COUNT")),
                       formatNumber(s.totalUniqueClientCount),
                       Translator::instance().plural(QStringLiteral("DEBT_CLIENTS_SUFFIX"), double(s.totalUniqueClientCount)),
                       {line("DEBT_REPAID", formatNumber(s.totalPaidDebts) + debts),
                        line("DEBT_NOT_REPAID", formatNumber(s.notPaidDebtsAmount) + debts),
                        line("DEBT_OVERDUE", formatNumber(s.totalOverdueClientsCount) + debts)}};
    return {amounts, debtors};
}

Statistics repaymentStatistics(const ClientDebtStatsEntity& s, const QString& defaultCurrency, const QString& retailCurrency) {
    Statistics tile{QStringLiteral("debt"), tovix::tr(QStringLiteral("DEBT_REPAYMENTS_SUM")), formatNumber(s.totalRepaymentAmount), QLatin1Char(' ') + defaultCurrency, {}};
    // One line per payment type in the order of the totals; with none the tile is a heading alone.
    for (const NamedAmount& byType : s.totalRepaymentAmountByType) tile.children.push_back({byType.name, money(byType.amount, retailCurrency)});
    return tile;
}

ClientDebtStatTileWidget::ClientDebtStatTileWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("debtStatTile"));
    // arrangeLines measures against this same width, so the two must change together.
    setFixedWidth(kWidth);
    // The rules find widgets by object name. setStatistics gives the line labels theirs, and a
    // name changed on one side only loses its style.
    setStyleSheet(QStringLiteral(
        "#debtStatTile{background:#F9F9F9;border-radius:16px;}"
        "QLabel#debtTileTitle{font-size:15px;color:#6F6F6F;}"
        "QLabel#debtTileValue{font-size:26px;font-weight:700;color:#1F78FF;}"
        "QLabel#debtTileUnit{font-size:15px;color:#9E9E9E;}"
        "QLabel#debtTileBadge{background:#E8F1FF;border-radius:24px;}"
        "QLabel#debtTileLineLabel{font-size:14px;color:#6F6F6F;}"
        "QLabel#debtTileLineValue{font-size:14px;font-weight:600;color:#1F78FF;}"));
    head_ = StatisticsHead::build(this, QStringLiteral("debtTile"));
    lines_ = new QGridLayout;
    lines_->setHorizontalSpacing(12);
    lines_->setVerticalSpacing(8);
    // The label column takes the spare width, which pushes the values to the right edge.
    lines_->setColumnStretch(0, 1);
    head_.column->addLayout(lines_);
}

void ClientDebtStatTileWidget::setStatistics(const Statistics& s) {
    // filled_ tells a tile never filled from one showing an empty value; without it a first value
    // equal to the default would be skipped.
    if (filled_ && s == shown_) return;
    // Needs the old value, so it runs before shown_ is overwritten; the first time there is none
    // to pass.
    head_.show(s, filled_ ? &shown_ : nullptr);
    filled_ = true;
    // Labels are reused and only the difference is deleted or created: going from three lines to
    // five adds two pairs. Deleting a label also takes it out of the grid.
    while (lineLabels_.size() > s.children.size()) {
        auto [label, value] = lineLabels_.takeLast();
        delete label;
        delete value;
    }
    while (lineLabels_.size() < s.children.size()) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("debtTileLineLabel"));
        label->setWordWrap(true);
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("debtTileLineValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lineLabels_.push_back({label, value});
    }
    for (qsizetype i = 0; i < s.children.size(); ++i) {
        lineLabels_[i].first->setText(s.children[i].label);
        lineLabels_[i].second->setText(s.children[i].value);
    }
    // Runs after the texts are set, as it measures them.
    arrangeLines();
    shown_ = s;
}

// Each label beside its value where the widest of each fit the tile together; otherwise every
// value goes under its label, so that neither is cut (a label squeezed beside a sum of millions
// lost its second word).
void ClientDebtStatTileWidget::arrangeLines() {
    int widestLabel = 0;
    int widestValue = 0;
    for (const auto& [label, value] : lineLabels_) {
        // Applies the style sheet's font first; a label not shown yet would otherwise be measured
        // in its default font.
        label->ensurePolished();
        value->ensurePolished();
        widestLabel = std::max(widestLabel, label->fontMetrics().horizontalAdvance(label->text()));
        widestValue = std::max(widestValue, value->fontMetrics().horizontalAdvance(value->text()));
    }
    const QMargins margins = layout()->contentsMargins();
    const int room = kWidth - margins.left() - margins.right();
    // The widest label and widest value may come from different lines, and one decision for all
    // keeps the tile uniform. With room for 300, 180 + 12 + 100 fits side by side, 180 + 12 + 120
    // does not.
    const bool beside = widestLabel + lines_->horizontalSpacing() + widestValue <= room;
    for (int i = 0; i < int(lineLabels_.size()); ++i) {
        auto [label, value] = lineLabels_[i];
        // Takes the label out of its old cell but does not delete it, so it can be placed anew.
        lines_->removeWidget(label);
        lines_->removeWidget(value);
        if (beside) {
            lines_->addWidget(label, i, 0);
            lines_->addWidget(value, i, 1);
        } else {
            lines_->addWidget(label, 2 * i, 0, 1, 2);
            lines_->addWidget(value, 2 * i + 1, 0, 1, 2);
        }
    }
}

QPair<QLabel*, QLabel*> ClientDebtStatTileWidget::line(int i) const {
    // An index out of range gives two null pointers. The labels belong to the tile, and a later
    // setStatistics with fewer lines deletes the surplus ones.
    return i >= 0 && i < lineLabels_.size() ? lineLabels_[i] : QPair<QLabel*, QLabel*>{nullptr, nullptr};
}

}  // namespace tovix::clients_debt
