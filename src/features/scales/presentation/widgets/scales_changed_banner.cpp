/*
 * Builds the upload button and the outdated-products banner, and turns clicks and keys into the
 * callbacks given to their constructors. The banner's title is a translated template cut at its
 * marker into two lines. Hover changes only a flag, and restyle() rebuilds texts and colours from
 * that flag, so it is the one place that decides how the labels look.
 */
#include "features/scales/presentation/widgets/scales_changed_banner.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tovix::scales {

// Cuts the title at "{em}" and moves the last word before the marker to the second line. "Scale
// holds old{em} now" gives the first line "Scale holds", the last word "old" and the tail " now".
// Without a marker the tail is empty and the emphasised word still ends the second line.
ScalesBannerTitle scalesBannerTitle(const QString& title, const QString& emphasised) {
    const QString marker = QStringLiteral("{em}");
    const QStringList pieces = title.split(marker);
    QString head = pieces.value(0);
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    ScalesBannerTitle out;
    out.emphasised = emphasised;
    // Only the first marker counts; later ones are joined back and stay in the tail as plain text.
    if (pieces.size() >= 2) out.tail = pieces.mid(1).join(marker);
    const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
    if (space < 0) {
        // A single word stays on the first line, so the second opens with the emphasised word.
        out.firstLine = head;
    } else {
        out.firstLine = head.left(space);
        out.lastWord = head.mid(space + 1);
    }
    return out;
}

ScalesUploadButton::ScalesUploadButton(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scalesUploadButton"));
    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* icon = new QLabel(content);
    icon->setPixmap(AppIcons::scales(22).pixmap());
    h->addWidget(icon);
    auto* label = new QLabel(tovix::tr(QStringLiteral("SCALES_LOAD_BUTTON")), content);
    label->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:#212121;"));
    h->addWidget(label);
    button_ = new WidgetButton(content);
    button_->setObjectName(QStringLiteral("scalesUploadTap"));
    button_->setFill(QColor(0xF5, 0xF5, 0xF5));
    button_->setRadius(12);
    button_->setPadding(16, 10, 16, 10);
    button_->setFocusPolicy(Qt::StrongFocus);
    // The callback lives in this connection, not in a member, and goes away with the button.
    connect(button_, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new CustomToolTip(button_, tovix::tr(QStringLiteral("SCALES_LOAD_BUTTON_TOOLTIP")), true, std::nullopt, this));
}

// onTap is kept as a member because both the mouse and the key handler call it; onClose is needed
// only by the close button's connection.
ScalesChangedBanner::ScalesChangedBanner(std::function<void()> onTap, std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("scalesChangedBanner"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The id selector keeps the white background and rounded corners off the child labels.
    setStyleSheet(QStringLiteral("#scalesChangedBanner{background:white;border-top-left-radius:24px;border-top-right-radius:24px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    // The negative offset casts the shadow upwards, above the top edge.
    shadow->setOffset(0, -2);
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(20);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::scales(32, QColor(0x1F, 0x78, 0xFF)).pixmap());
    row->addWidget(icon);
    auto* titleBox = new QVBoxLayout;
    titleBox->setSpacing(2);
    first_ = new QLabel(this);
    second_ = new QLabel(this);
    // Rich text is needed for the coloured span that restyle() writes.
    second_->setTextFormat(Qt::RichText);
    for (auto* l : {first_, second_}) l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    titleBox->addWidget(first_);
    titleBox->addWidget(second_);
    row->addLayout(titleBox);
    description_ = new QLabel(tovix::tr(QStringLiteral("SCALES_CHANGED_BANNER_DESC")), this);
    description_->setWordWrap(true);
    row->addWidget(description_, 1);
    auto* close = new CircularButton(AppIcons::close(QColor(0x9E, 0x9E, 0x9E), 18), this);
    close->setObjectName(QStringLiteral("scalesBannerClose"));
    close->setFixedSize(48, 48);
    close->setPadding(15);
    close->setFocusPolicy(Qt::StrongFocus);
    connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
    close_ = close;
    row->addWidget(close_);
    // Comes last because it writes to all three labels, which must exist by then; it also sets the
    // title for the first time.
    restyle();
}

// Runs on creation and on every hover change. Hover turns the first line and the description blue;
// the second line keeps its dark text around the blue emphasised word.
void ScalesChangedBanner::restyle() {
    const ScalesBannerTitle t = scalesBannerTitle(tovix::tr(QStringLiteral("SCALES_CHANGED_BANNER_TITLE")),
                                                  tovix::tr(QStringLiteral("SCALES_CHANGED_BANNER_TITLE_EM")));
    const QString lineColour = hovered_ ? QStringLiteral("#1F78FF") : QStringLiteral("#212121");
    first_->setText(t.firstLine);
    first_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:%1;").arg(lineColour));
    QString second;
    // The label reads HTML, so each translated piece is escaped. The space put back here was lost
    // when the title was split; the tail still carries its own.
    if (!t.lastWord.isEmpty()) second += t.lastWord.toHtmlEscaped() + QLatin1Char(' ');
    second += QStringLiteral("<span style=\"color:#1F78FF\">%1</span>").arg(t.emphasised.toHtmlEscaped());
    if (!t.tail.isEmpty()) second += t.tail.toHtmlEscaped();
    second_->setText(second);
    second_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:#212121;"));
    description_->setStyleSheet(QStringLiteral("font-size:15px;color:%1;").arg(hovered_ ? QStringLiteral("#1F78FF") : QStringLiteral("#757575")));
}

void ScalesChangedBanner::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    restyle();
    QFrame::enterEvent(event);
}

void ScalesChangedBanner::leaveEvent(QEvent* event) {
    // Moving the pointer onto a child label sends the banner no leave event, so the hover look
    // holds across its whole area.
    hovered_ = false;
    restyle();
    QFrame::leaveEvent(event);
}

void ScalesChangedBanner::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the banner after pressing on it cancels the tap. The callback runs before
    // the base handler, so it must not delete the banner directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QFrame::mouseReleaseEvent(event);
}

void ScalesChangedBanner::keyPressEvent(QKeyEvent* event) {
    // Gives keyboard users the same action as a click. With an empty onTap_ the key goes to the
    // base class like any other.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
        onTap_();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace tovix::scales
