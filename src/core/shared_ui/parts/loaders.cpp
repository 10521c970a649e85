/*
 * Shows that content is pending, absent or empty, through spinners, covers laid over a child
 * widget, a delayed text and message pages. Motion comes from endless 0-to-1 animations made by
 * turning() or loop(); the paint code reads the current value and derives an angle, a lift or a
 * band position from it. Widgets that animate themselves start in showEvent() and stop in
 * hideEvent(), while IconSpinner follows setSpinning() and PaintedSpinners runs as long as rows
 * keep reporting boxes. The two covers sit outside their parent's layout, so setLoading() and
 * resizeEvent() have to give them their geometry.
 */
#include "core/shared_ui/parts/loaders.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovix {

namespace {

// A turn from 0 to 1 every `ms`, over and over, once started.
QVariantAnimation* turning(QObject* owner, int ms) {
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    // A count of -1 makes Qt repeat until stop() is called.
    a->setLoopCount(-1);
    return a;
}

QVariantAnimation* loop(QObject* owner, int ms, QWidget* repaint) {
    auto* a = turning(owner, ms);
    // The repainted widget is also the connection's context, so the lambda is dropped with it and
    // cannot call a widget that is gone.
    QObject::connect(a, &QVariantAnimation::valueChanged, repaint, [repaint] { repaint->update(); });
    return a;
}

}  // namespace

// Draws a three-quarter ring that fits inside the box. The painter's state is saved and restored
// because callers lend a painter that may still have other things to draw.
void AppLoadingIndicator::paint(QPainter& p, const QRectF& box, const QColor& color, double turn) {
    // An eighth of the width, but at least 2: a box of 40 gets a stroke of 5, a box of 12 gets 2
    // instead of 1.5.
    const double stroke = std::max(2.0, box.width() / 8);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The box shrinks by half a stroke because the pen is centred on the arc and would otherwise
    // spill over. Qt counts angles in sixteenths of a degree, counter-clockwise, hence the minus
    // for a clockwise turn: a turn of 0.25 starts at -1440, which is -90 degrees. The arc spans
    // 270 degrees and leaves a gap of 90.
    p.drawArc(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), int(-turn * 360 * 16), 270 * 16);
    p.restore();
}

AppLoadingIndicator::AppLoadingIndicator(int size, QColor color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setFixedSize(size, size);
    spin_ = loop(this, kTurnMs, this);
}

bool AppLoadingIndicator::isAnimating() const { return spin_->state() == QAbstractAnimation::Running; }

void AppLoadingIndicator::showEvent(QShowEvent* e) {
    spin_->start();
    QWidget::showEvent(e);
}

void AppLoadingIndicator::hideEvent(QHideEvent* e) {
    spin_->stop();
    QWidget::hideEvent(e);
}

void AppLoadingIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), color_, spin_->currentValue().toDouble());
}

// The spinner is a child of its button and is deleted with it, so the plain button_ pointer needs
// no owner of its own.
IconSpinner::IconSpinner(QAbstractButton* button, QColor color) : QObject(button), button_(button), color_(std::move(color)) {
    turn_ = turning(this, AppLoadingIndicator::kTurnMs);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { draw(); });
}

void IconSpinner::setSpinning(bool on) {
    // Needed for more than speed: a second call with true would store the ring itself as the icon
    // to bring back.
    if (on == spinning_) return;
    spinning_ = on;
    if (on) {
        icon_ = button_->icon();
        turn_->start();
        // Puts the ring in place at once instead of waiting for the next tick.
        draw();
    } else {
        turn_->stop();
        // Brings back the icon saved at the start; one set on the button in between is lost.
        button_->setIcon(icon_);
    }
}

void IconSpinner::draw() {
    // Ticks are skipped while the button is hidden. At time 0 the ring is drawn regardless, so a
    // button that starts spinning before it is shown already has it.
    if (!button_->isVisible() && turn_->currentTime() > 0) return;
    const qreal dpr = button_->devicePixelRatioF();
    // Sized in device pixels, drawn in logical ones: an icon of 16 at a ratio of 2 becomes a
    // pixmap of 32 by 32, and the painter still works in a box of 16.
    QPixmap ring(button_->iconSize() * dpr);
    ring.setDevicePixelRatio(dpr);
    ring.fill(Qt::transparent);
    QPainter p(&ring);
    // The ring a little inside the icon's box, as small as the kit's spinners beside a text.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(button_->iconSize())).adjusted(1, 1, -1, -1);
    AppLoadingIndicator::paint(p, box, color_, turn_->currentValue().toDouble());
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    button_->setIcon(QIcon(ring));
}

PaintedSpinners::PaintedSpinners(QAbstractItemView* view, QObject* parent, int turnMs)
    : QObject(parent), viewport_(view ? view->viewport() : nullptr) {
    turn_ = turning(this, turnMs);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] {
        // Taking the list empties it, so the next tick sees just the boxes painted in between. A
        // row that was scrolled away or has finished loading no longer calls turnFor(), and once
        // no row does, the list stays empty and the turn stops.
        const QList<QRect> boxes = std::exchange(boxes_, {});
        if (boxes.isEmpty() || !viewport_) {
            turn_->stop();
            return;
        }
        for (const QRect& r : boxes) viewport_->update(r);
    });
}

double PaintedSpinners::turnFor(const QRect& box) {
    // Widened by 2 on each side, so the repaint also covers a soft edge around the ring. It is
    // noted before the turn starts, so the first tick does not find an empty list and stop again.
    boxes_.push_back(box.adjusted(-2, -2, 2, 2));
    if (turn_->state() != QAbstractAnimation::Running) turn_->start();
    return turn_->currentValue().toDouble();
}

bool PaintedSpinners::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

LoadingAnimation::LoadingAnimation(QWidget* parent) : QWidget(parent) {
    setMinimumSize(96, 48);
    phase_ = loop(this, 1200, this);
}

bool LoadingAnimation::isAnimating() const { return phase_->state() == QAbstractAnimation::Running; }

void LoadingAnimation::showEvent(QShowEvent* e) {
    phase_->start();
    QWidget::showEvent(e);
}

void LoadingAnimation::hideEvent(QHideEvent* e) {
    phase_->stop();
    QWidget::hideEvent(e);
}

void LoadingAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = phase_->currentValue().toDouble();
    const double d = 14;
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    for (int i = 0; i < 3; ++i) {
        // Each dot trails the one before it by 0.18 of a cycle. The added 1.0 keeps the value from
        // going negative: at t = 0.1 the third dot has 0.1 + 1 - 0.36 = 0.74 and is at rest.
        const double local = std::fmod(t + 1.0 - i * 0.18, 1.0);
        // A dot moves during the first half of its cycle, up and down along half a sine: 0.25
        // gives the full 8 pixels, 0.5 and later give 0.
        const double lift = local < 0.5 ? std::sin(local * 2 * M_PI) * 8 : 0;
        QColor c(0x1F, 0x78, 0xFF);
        // Opacity follows the lift, from 0.45 at rest to 1.0 at the top.
        c.setAlphaF(0.45 + 0.55 * (lift / 8));
        p.setBrush(c);
        // Centres lie 22 apart, the dot's 14 plus a gap of 8, with the middle dot in the centre of
        // the widget.
        p.drawEllipse(QPointF(cx + (i - 1) * (d + 8), cy - lift), d / 2, d / 2);
    }
}

namespace {
class LoadingCover : public QWidget {
public:
    LoadingCover(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new LoadingAnimation(this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 204));
        p.drawRoundedRect(rect(), radius_, radius_);
    }
    // Taps end here; the wheel still scrolls what holds the covered part.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }

private:
    int radius_;
};
}  // namespace

LoadingOverlayWidget::LoadingOverlayWidget(QWidget* child, bool loading, int radius, QWidget* parent)
    : QWidget(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    // Not added to the layout, which would put it below the child instead of over it.
    cover_ = new LoadingCover(radius, this);
    cover_->setObjectName(QStringLiteral("loadingCover"));
    cover_->hide();
    setLoading(loading);
}

LoadingOverlayWidget::~LoadingOverlayWidget() {
    // The filter sits on the application only while loading, so there is nothing to remove
    // otherwise.
    if (loading_) qApp->removeEventFilter(this);
}

void LoadingOverlayWidget::setLoading(bool loading) {
    // The filter changes only when the state does, so repeated calls with the same value leave it
    // alone.
    if (loading != loading_) {
        // Keys go to the focused widget first, so they are held back before it sees them.
        if (loading) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
    loading_ = loading;
    // Set here as well as in resizeEvent(), so the cover has the current size before it shows.
    cover_->setGeometry(rect());
    cover_->setVisible(loading);
    if (loading) cover_->raise();
}

// Sees the events of the whole application, so it swallows a key only when it is bound for the
// child or a widget inside it; other widgets keep their keys. child_ turns null if the child is
// deleted elsewhere, and then nothing is held back.
bool LoadingOverlayWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* target = qobject_cast<QWidget*>(watched);
        if (child_ && target && (target == child_ || child_->isAncestorOf(target))) return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlayWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    cover_->setGeometry(rect());
}

WaitNote::WaitNote(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("waitNote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("waitNoteText"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    // Kept in the layout while hidden, so the page does not jump when the words come.
    QSizePolicy keep = sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    setSizePolicy(keep);
    hide();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kSayAfterMs);
    // Reads text_ when the time is up, so a text changed during the short wait appears in its
    // latest form.
    connect(timer_, &QTimer::timeout, this, [this] {
        lasted_ = true;
        label_->setText(text_);
        show();
    });
}

// The delay counts from the first text of a wait, and later texts do not restart it: "A" at 0 ms
// and "B" at 300 ms show "B" at 500 ms. Once the note has appeared, lasted_ lets new texts in at
// once. An empty text resets this, so the next wait is silent for its first half second again.
void WaitNote::setWait(const QString& text) {
    text_ = text;
    if (text.isEmpty()) {
        timer_->stop();
        lasted_ = false;
        hide();
        return;
    }
    if (lasted_) {
        label_->setText(text);
        show();
    } else if (!timer_->isActive()) {
        timer_->start();
    }
}

// Asks isHidden(), not isVisible(), so the words are still reported while just the page around the
// note is hidden.
QString WaitNote::shownText() const { return isHidden() ? QString() : label_->text(); }

MainLoader::MainLoader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainLoader"));
    auto* row = new QHBoxLayout(this);
    row->addStretch();
    row->addWidget(new AppLoadingIndicator(40, QColor(0x1F, 0x78, 0xFF), this));
    row->addStretch();
}

// Draws the shimmered silhouette of the child over it.
class ShimmerCover : public QWidget {
public:
    ShimmerCover(MakeShimmer* owner) : QWidget(owner), owner_(owner) {}
    // Grabbing inside a resize or paint would start another layout pass, so the picture of
    // the child is taken from the event loop, once per burst of changes.
    void captureLater() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            // Loading may have ended between the request and this turn of the event loop.
            if (!owner_->loading_) return;
            snapshot_ = QImage();
            // Without a child of some size there is nothing to picture: the snapshot stays null
            // and paintEvent() draws nothing. The cover is the child's sibling, so it never lands
            // in the picture.
            if (QWidget* child = owner_->child_; child && !child->size().isEmpty()) {
                const qreal dpr = devicePixelRatioF();
                snapshot_ = QImage(child->size() * dpr, QImage::Format_ARGB32_Premultiplied);
                snapshot_.setDevicePixelRatio(dpr);
                snapshot_.fill(Qt::transparent);
                // Only what the child paints itself: its silhouette, without a window background.
                child->render(&snapshot_, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (snapshot_.isNull()) return;
        // The tinting happens in an image of its own, because the composition mode would otherwise
        // also act on what is already painted in the window.
        QImage image(snapshot_.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(snapshot_.devicePixelRatio());
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.drawImage(0, 0, snapshot_);
            // SourceIn keeps the snapshot's opacity and replaces its colours, so the gradient
            // shows exactly where the child had painted.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            const double w = width();
            // With a width of 200 the band starts at -200, stands at 100 halfway and ends at 400,
            // so it is out of sight at both ends and the restart is not seen.
            const double at = -w + owner_->phase() * 3 * w;  // the band crosses from off-left to off-right
            QLinearGradient g(at, 0, at + w, 0);
            g.setColorAt(0.0, QColor(0xEA, 0xEA, 0xEA));
            g.setColorAt(0.5, QColor(0xCF, 0xCF, 0xCF));
            g.setColorAt(1.0, QColor(0xEA, 0xEA, 0xEA));
            // Beyond the band the end colour goes on, so the rest of the silhouette is plain 0xEA
            // grey around the band's darker 0xCF middle.
            g.setSpread(QGradient::PadSpread);
            ip.fillRect(QRectF(0, 0, w, height()), g);
        }
        QPainter p(this);
        p.drawImage(0, 0, image);
    }

private:
    MakeShimmer* owner_;
    QImage snapshot_;
    bool pending_ = false;
};

MakeShimmer::MakeShimmer(QWidget* child, bool loading, QWidget* parent) : QWidget(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) layout->addWidget(child_);
    auto* cover = new ShimmerCover(this);
    cover->setAutoFillBackground(false);
    cover_ = cover;
    cover_->setObjectName(QStringLiteral("shimmerCover"));
    // Only a picture over the child: taps still reach it.
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needs the cover as its repaint target, and setLoading() below needs both, so this order
    // matters.
    sweep_ = loop(this, 1500, cover_);
    setLoading(loading);
}

double MakeShimmer::phase() const { return sweep_->currentValue().toDouble(); }

bool MakeShimmer::isAnimating() const { return sweep_->state() == QAbstractAnimation::Running; }

void MakeShimmer::setLoading(bool loading) {
    // The cover's own state counts too. In the constructor loading_ is already false, yet a new
    // child widget is not hidden by itself, so the first setLoading(false) must go on and hide it.
    if (loading == loading_ && cover_->isVisibleTo(this) == loading) return;
    loading_ = loading;
    cover_->setGeometry(rect());
    cover_->setVisible(loading);
    if (loading) {
        cover_->raise();
        static_cast<ShimmerCover*>(cover_)->captureLater();
        // While this widget is hidden the sweep waits for showEvent().
        if (isVisible()) sweep_->start();
    } else {
        sweep_->stop();
    }
}

void MakeShimmer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (loading_ && sweep_->state() != QAbstractAnimation::Running) {
        // Taken anew, as the child's size may have changed while it was hidden.
        static_cast<ShimmerCover*>(cover_)->captureLater();
        sweep_->start();
    }
}

void MakeShimmer::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    sweep_->stop();
}

void MakeShimmer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    cover_->setGeometry(rect());
    if (loading_) static_cast<ShimmerCover*>(cover_)->captureLater();
}

EmptyCart::EmptyCart(const QString& title, const QString& subtitle, bool dotted, QWidget* parent)
    : QWidget(parent), dotted_(dotted) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch();
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("emptyCartTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size: 24px; color: #6F6F6F; background: transparent;"));
    column->addWidget(title_);
    // Without a subtitle no label is made, and subtitleLabel() returns null.
    if (!subtitle.isEmpty()) {
        subtitle_ = new QLabel(subtitle, this);
        subtitle_->setObjectName(QStringLiteral("emptyCartSubtitle"));
        subtitle_->setAlignment(Qt::AlignCenter);
        subtitle_->setWordWrap(true);
        subtitle_->setStyleSheet(QStringLiteral("font-size: 16px; color: #BDBDBD; background: transparent;"));
        column->addWidget(subtitle_);
    }
    column->addStretch();
}

void EmptyCart::showEvent(QShowEvent* e) {
    // Half the window high; a place with less room (a page's body under a short window) gets it
    // whole, frame and all, down to its texts.
    if (QWidget* top = window(); top && top != this) {
        // In a window 800 high this gives 400, used as a cap here and as a floor in sizeHint().
        // The cap gives way when the wrapped texts need more. half_ is measured on each show, and
        // updateGeometry() makes the layout ask for the hint again.
        half_ = top->height() / 2;
        setMaximumHeight(std::max(half_, minimumSizeHint().height()));
        resize(width(), half_);
        updateGeometry();
    }
    QWidget::showEvent(e);
}

QSize EmptyCart::sizeHint() const {
    const QSize own = QWidget::sizeHint();
    // Before the first show half_ is 0 and the plain hint wins.
    return QSize(own.width(), std::max(own.height(), half_));
}

void EmptyCart::paintEvent(QPaintEvent*) {
    if (!dotted_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0xCF, 0xCF, 0xCF), 1.3);
    pen.setDashPattern({10 / 1.3, 7 / 1.3});  // Qt counts dashes in stroke widths
    p.setPen(pen);
    // Inset by 1 so the 1.3 wide stroke, 0.65 of it outside the path, is not clipped at the
    // widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 32, 32);
}

ErrorPage::ErrorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorPage"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch();
    // Qualified, because a plain tr() inside a QObject class means Qt's own.
    auto* text = new QLabel(tovix::tr(QStringLiteral("ERROR_PAGE_NOT_FOUND")), this);
    text->setObjectName(QStringLiteral("errorPageText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 24px; color: #333333;"));
    column->addWidget(text);
    auto* home = new CustomButton(tovix::tr(QStringLiteral("ERROR_GO_HOME")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    home->setObjectName(QStringLiteral("errorPageHome"));
    home->setFixedSize(240, 56);
    column->addWidget(home, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(home, &QAbstractButton::clicked, this, [this] { Q_EMIT navigate(kHomeRoute); });
}

}  // namespace tovix
