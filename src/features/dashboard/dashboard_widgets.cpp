/*
 * Draws the dashboard's cards: a card holds a percentage bar, up to four count rows, a last-sync
 * line and a warning line. The card builds its children once from translation keys, and the
 * setters then only change their texts, colours and visibility. A row reports a tap through its
 * signal with its own heading, so a listener can tell the rows apart. The bar's fraction and the
 * text beside it are set together by the caller and are not checked against each other.
 */
#include "features/dashboard/dashboard_widgets.h"

#include "core/localization/translator.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::dashboard {

namespace {
const QColor kBlue{0x1F, 0x78, 0xFF};
const QColor kTrack{0xEE, 0xF0, 0xF3};
const QColor kRed{0xE5, 0x39, 0x35};
}  // namespace

// With nothing to sync the group counts as complete, which also keeps the division from a zero
// divisor. The division drops the remainder: 2 of 3 gives 200 / 3 = 66. A synced count above the
// total is held at 100, as 5 of 4 would give 125.
int syncedPercent(int synced, int offline) {
    if (offline == 0) return 100;
    // Widened before multiplying, since a count above about 21 million times 100 no longer fits a
    // 32-bit int.
    const long long percent = (static_cast<long long>(synced) * 100) / offline;
    return int(std::clamp<long long>(percent, 0, 100));
}

PercentBar::PercentBar(QWidget* parent) : QWidget(parent), color_(kBlue) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PercentBar::setFraction(double fraction) {
    // Out-of-range input is held at the ends, so paintEvent can't draw the fill wider than the
    // track.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void PercentBar::setColor(QColor color) {
    color_ = std::move(color);
    update();
}

void PercentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = rect();
    const double radius = r.height() / 2;
    p.setBrush(kTrack);
    p.drawRoundedRect(r, radius, radius);
    // At zero only the track is drawn. Otherwise the fill is a share of the width: 0.25 of a 200
    // pixel bar is 50 pixels.
    if (fraction_ <= 0) return;
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * fraction_, r.height()), radius, radius);
}

SyncRow::SyncRow(OfflineSyncHeading heading, QString labelKey, QString piecesKey, QWidget* parent)
    : QFrame(parent), heading_(heading), labelText_(tovix::tr(labelKey)) {
    setObjectName(QStringLiteral("syncRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    QWidget* icon = nullptr;
    // Each heading must set an icon here, because the pointer is used right after the switch
    // without a check; a new heading needs its own case.
    switch (heading) {
    case OfflineSyncHeading::offline: {
        auto* label = new QLabel(this);
        label->setPixmap(AppIcon(QStringLiteral("wifi_error.svg"), 16, 16).pixmap());
        icon = label;
        break;
    }
    case OfflineSyncHeading::synced:
        icon = new OutboundStatusIcon(OutboundEntityStatus::synced, this);
        break;
    case OfflineSyncHeading::inProgress:
        icon = new OutboundStatusIcon(OutboundEntityStatus::sending, this);
        break;
    case OfflineSyncHeading::failed:
        icon = new OutboundStatusIcon(OutboundEntityStatus::failed, this);
        break;
    }
    icon->setFixedSize(16, 16);
    row->addWidget(icon);
    label_ = new QLabel(this);
    label_->setMinimumWidth(40);
    // The ignored width hint keeps the label's text from deciding its width. Without it a long
    // label would push the count aside, and each shortened text would change the layout again.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label_, 1);
    count_ = new QLabel(QStringLiteral("0"), this);
    count_->setObjectName(QStringLiteral("syncRowCount"));
    row->addWidget(count_);
    row->addWidget(new QLabel(tovix::tr(piecesKey), this));
    elide();
}

void SyncRow::setCount(int count, bool red) {
    count_->setText(QString::number(count));
    red_ = red;
    // An empty style sheet takes the red away again and returns the label to its inherited colour.
    count_->setStyleSheet(red ? QStringLiteral("color:#E53935;") : QString());
}

QString SyncRow::countText() const { return count_->text(); }

void SyncRow::setTappable(bool tappable) {
    tappable_ = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SyncRow::mousePressEvent(QMouseEvent* e) {
    if (tappable_) {
        // Accepting the press makes this row receive the matching release. The base class would
        // leave it to the parent, and no tap could be recognised.
        e->accept();
        return;
    }
    QFrame::mousePressEvent(e);
}

void SyncRow::mouseReleaseEvent(QMouseEvent* e) {
    // A tap needs the left button released inside the row, so dragging off it before letting go
    // cancels the tap.
    if (tappable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped(heading_);
    QFrame::mouseReleaseEvent(e);
}

void SyncRow::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    elide();
}

// Cuts from the stored full text each time, so a label that was shortened grows back when the row
// widens. The floor of 40 matches the label's minimum width and serves calls made before the
// layout has run; the tooltip keeps the whole text.
void SyncRow::elide() {
    const int width = std::max(label_->width(), 40);
    label_->setText(label_->fontMetrics().elidedText(labelText_, Qt::ElideRight, width));
    label_->setToolTip(labelText_);
}

StatsCard::StatsCard(const AppIcon& icon, Texts texts, QWidget* parent) : QFrame(parent), texts_(std::move(texts)) {
    setObjectName(QStringLiteral("statsCard"));
    setStyleSheet(QStringLiteral("#statsCard{background:white;border-radius:16px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* iconLabel = new QLabel(this);
    // Only the file of the given icon is used; size and colour are set here so that all cards look
    // alike.
    iconLabel->setPixmap(AppIcon(icon.file(), 24, 24, kBlue).pixmap());
    head->addWidget(iconLabel);
    auto* title = new QLabel(tovix::tr(texts_.titleKey), this);
    title->setObjectName(QStringLiteral("statsCardTitle"));
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    head->addWidget(title, 1);
    column->addLayout(head);
    auto* barRow = new QHBoxLayout;
    bar_ = new PercentBar(this);
    barRow->addWidget(bar_, 1);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("statsCardPercent"));
    barRow->addWidget(percent_);
    column->addLayout(barRow);
    // The order must stay that of OfflineSyncHeading, because row() uses the heading's number as
    // the index into rows_.
    const OfflineSyncHeading headings[] = {OfflineSyncHeading::offline, OfflineSyncHeading::synced, OfflineSyncHeading::inProgress,
                                           OfflineSyncHeading::failed};
    // Fewer keys give only the first rows, no keys give a card without rows, and keys past the
    // fourth are ignored.
    for (int i = 0; i < texts_.rowKeys.size() && i < 4; ++i) {
        auto* row = new SyncRow(headings[i], texts_.rowKeys[i], texts_.piecesKey, this);
        rows_.push_back(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    lastSync_ = new QLabel(this);
    lastSync_->setObjectName(QStringLiteral("statsCardLastSync"));
    column->addWidget(lastSync_);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("statsCardWarning"));
    warning_->setStyleSheet(QStringLiteral("color:#D92D20;"));
    warning_->setWordWrap(true);
    warning_->hide();
    column->addWidget(warning_);
    // Fills the line with its translated text and an empty date until the first real one arrives.
    setLastSync(QString());
}

void StatsCard::setBar(double fraction, const QString& text) {
    bar_->setFraction(fraction);
    percent_->setText(text);
}

void StatsCard::setLastSync(const QString& date) {
    lastSync_->setText(tovix::Translator::instance().tr(texts_.lastSyncKey, {}, {{QStringLiteral("date"), date}}));
}

void StatsCard::setWarning(const QString& text) {
    warning_->setText(text);
    warning_->setVisible(!text.isEmpty());
}

// Asks for visibility relative to the card, so a warning can be read even while the card itself is
// not on screen.
QString StatsCard::warningText() const { return warning_->isVisibleTo(this) ? warning_->text() : QString(); }

// Gives null for a heading the card has no row for, so callers of a card with fewer rows must
// check.
SyncRow* StatsCard::row(OfflineSyncHeading heading) const { return rows_.value(int(heading)); }
QString StatsCard::percentText() const { return percent_->text(); }
QString StatsCard::lastSyncText() const { return lastSync_->text(); }

}  // namespace tovix::dashboard
