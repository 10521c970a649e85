/*
 * Keeps per-entity sync statuses in snapshots, hands them to listeners and draws them. A snapshot
 * published to the feed is stored first, then passed to the listeners; the two builder widgets
 * listen there and swap their single child for whatever their builder function returns. They find
 * the feed through one process-wide look-up that may yield nothing, in which case they show the
 * fallback status. The icon's drawing is a static function, so a list row can paint the same
 * picture without a widget.
 */
#include "core/shared_ui/status/outbound_status.h"

#include "core/di/container.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tovix {
QString EntityStatusSnapshot::keyOf(OutboundEntityKind kind, const QString& id) {
    // The kind's number comes first and ends at the first colon, so kind 3 with id "a:b" gives
    // "3:a:b" and still splits cleanly. Equal ids of different kinds stay apart.
    return QString::number(int(kind)) + QLatin1Char(':') + id;
}

void EntityStatusSnapshot::set(OutboundEntityKind kind, const QString& entityId, OutboundEntityStatus status) {
    statuses_.insert(keyOf(kind, entityId), status);
}

void EntityStatusSnapshot::setRefusalCode(const QString& productId, const QString& code) {
    // Keyed by the bare id, unlike the statuses, so no kind takes part in this look-up.
    refusalCodes_.insert(productId, code);
}

OutboundEntityStatus EntityStatusSnapshot::of(const std::optional<QString>& entityId, OutboundEntityStatus fallback,
                                              OutboundEntityKind entityKind) const {
    // A missing or empty id takes the fallback without a look-up, so a status stored under an
    // empty id is not found here.
    if (!entityId || entityId->isEmpty()) return fallback;
    return statuses_.value(keyOf(entityKind, *entityId), fallback);
}

QStringList EntityStatusSnapshot::idsOf(OutboundEntityKind entityKind) const {
    // An empty id leaves just the kind and its colon. The colon keeps kind 1 from matching keys of
    // kind 12: "12:x" does not start with "1:".
    const QString prefix = keyOf(entityKind, QString());
    QStringList out;
    for (auto it = statuses_.cbegin(); it != statuses_.cend(); ++it) {
        // Cutting off the prefix gives the id back. The order is that of the hash, so a caller
        // needing a stable order has to sort.
        if (it.key().startsWith(prefix)) out.push_back(it.key().mid(prefix.size()));
    }
    return out;
}

std::optional<QString> EntityStatusSnapshot::refusalCodeOf(const QString& entityId) const {
    if (entityId.isEmpty()) return std::nullopt;
    auto it = refusalCodes_.find(entityId);
    if (it == refusalCodes_.end()) return std::nullopt;
    return *it;
}

Subscription EntityStatusFeed::subscribe(std::function<void(const EntityStatusSnapshot&)> fn) {
    // A late subscriber gets the stored snapshot inside this call, before it is registered and
    // before the caller holds the subscription.
    if (latest_ && fn) fn(*latest_);
    return listeners_.subscribe(std::move(fn));
}

void EntityStatusFeed::publish(EntityStatusSnapshot snapshot) {
    // Stored before the listeners run, so one that asks for the current snapshot during its call
    // gets the new one.
    latest_ = snapshot;
    listeners_.notify(snapshot);
}

namespace EntityStatusSources {
namespace {
Source& source() {
    // A function-local static is built on first use, so it does not depend on the initialisation
    // order of other globals.
    static Source s;
    return s;
}
}  // namespace
std::shared_ptr<EntityStatusSource> reader() {
    // A source that has been set decides alone: if it returns null, the container is not asked.
    if (source()) return source()();
    auto& container = di::Container::instance();
    // Asked before the get, so that having no registration gives null, which the builders treat as
    // having no status data.
    if (!container.isRegistered<EntityStatusSource>()) return nullptr;
    return container.get<EntityStatusSource>();
}
void setSource(Source s) { source() = std::move(s); }
}  // namespace EntityStatusSources

// --- icon ---

int OutboundStatusIcon::edgeOf(OutboundEntityStatus s) {
    switch (s) {
    case OutboundEntityStatus::notQueued:
        return 0;
    case OutboundEntityStatus::synced:
        return 16;
    default:
        // The two spinning states and the two error states share this size, so moving between them
        // does not shift the surrounding layout.
        return 20;
    }
}

bool OutboundStatusIcon::spins(OutboundEntityStatus s) { return s == OutboundEntityStatus::sending || s == OutboundEntityStatus::blocked; }

OutboundStatusIcon::OutboundStatusIcon(OutboundEntityStatus status, QWidget* parent) : QWidget(parent), status_(status) {
    // Created before setStatus runs below, which starts or stops it.
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1200);
    // Repeats until stopped. One turn takes 1200 ms, so after 300 ms the ring has moved 90
    // degrees.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setStatus(status);
}

void OutboundStatusIcon::setStatus(OutboundEntityStatus status) {
    status_ = status;
    const int edge = edgeOf(status);
    // The widget's size follows the status; notQueued makes it 0 by 0 and it takes no room.
    setFixedSize(edge, edge);
    if (spins(status)) {
        // Starting an animation that already runs does nothing, so going from sending to blocked
        // keeps the ring turning without a jump.
        spin_->start();
    } else {
        spin_->stop();
    }
    // Needed for the states that stand still, where no animation step asks for a repaint.
    update();
}

bool OutboundStatusIcon::isSpinning() const { return spin_->state() == QAbstractAnimation::Running; }

QSize OutboundStatusIcon::sizeHint() const { return QSize(edgeOf(status_), edgeOf(status_)); }

void OutboundStatusIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, rect(), status_, spin_->currentValue().toDouble());
}

void OutboundStatusIcon::draw(QPainter& p, const QRectF& box, OutboundEntityStatus status, double angle) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pixmap is made at the device's pixel ratio, to stay sharp on a scaled screen.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    switch (status) {
    case OutboundEntityStatus::notQueued:
        break;
    case OutboundEntityStatus::synced:
        // The icon has a fixed size of 16 by 16, so the box size passed to pixmap has no effect on
        // it; a box of another size makes the painter scale the finished picture.
        p.drawPixmap(box.toRect(), AppIcons::checkCircle(QColor(0x6F, 0xCF, 0x97), 16).pixmap(box.size(), dpr));
        break;
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict:
        p.drawPixmap(box.toRect(), AppIcons::warningTriangular({}, 20).pixmap(box.size(), dpr));
        break;
    case OutboundEntityStatus::sending:
    case OutboundEntityStatus::blocked: {
        // A ring of dots, fading behind the leading one.
        const QPointF c = box.center();
        const int dots = 8;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            // The dots stand 45 degrees apart. As y grows downwards, a growing angle turns the
            // ring clockwise.
            const double a = (angle + i * 360.0 / dots) * M_PI / 180.0;
            QColor col(0x49, 0x93, 0xDD);
            // Opacity rises from 0.25 for dot 0 to 1.0 for dot 7, which leads the turn; dot 3 gets
            // about 0.57.
            col.setAlphaF(0.25 + 0.75 * double(i) / (dots - 1));
            p.setBrush(col);
            // Radii are fixed: 7 plus 1.8 reaches 8.8 from the centre, inside the 10 that a 20 box
            // offers, and does not scale with the box.
            p.drawEllipse(QPointF(c.x() + 7 * std::cos(a), c.y() + 7 * std::sin(a)), 1.8, 1.8);
        }
        break;
    }
    }
    p.restore();
}

// --- builders ---

namespace {
void replaceContent(QWidget* host, QPointer<QWidget>& content, QWidget* next) {
    // The cast relies on bareLayout having run on the host, so both constructors call it before
    // their first refresh.
    auto* layout = static_cast<QVBoxLayout*>(host->layout());
    if (content) {
        // Off the screen at once: out of the layout it would keep its old size until deleted.
        layout->removeWidget(content);
        content->hide();
        // Deleted later, not here, since the rebuild may have been set off from within the old
        // content's own event handler.
        content->deleteLater();
    }
    content = next;
    // Adding it to the layout makes the host its parent and owner. A null widget leaves the host
    // empty.
    if (next) layout->addWidget(next);
}
QVBoxLayout* bareLayout(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
}  // namespace

OutboundStatusBuilder::OutboundStatusBuilder(std::optional<QString> entityId, OutboundEntityKind kind,
                                             OutboundEntityStatus fallback, Builder builder, QWidget* parent)
    : QWidget(parent),
      entityId_(std::move(entityId)),
      kind_(kind),
      fallback_(fallback),
      builder_(std::move(builder)),
      shown_(fallback) {
    bareLayout(this);
    refresh();
}

void OutboundStatusBuilder::refresh() {
    // Ends the old subscription first, so that a repeated refresh does not leave two listeners
    // building the same content.
    subscription_.cancel();
    auto reader = EntityStatusSources::reader();
    if (!reader) {
        build(EntityStatusSnapshot());
        return;
    }
    // Builds even when the reader has no snapshot yet: the empty one yields the fallback. A feed
    // that holds a snapshot hands it over again on subscribing, so the builder function may run
    // twice in one refresh.
    build(reader->current().value_or(EntityStatusSnapshot()));
    QPointer<OutboundStatusBuilder> self(this);
    subscription_ = reader->subscribe([self](const EntityStatusSnapshot& s) {
        // The guarded pointer turns a call that comes after the widget's destruction into nothing.
        if (self) self->build(s);
    });
}

OutboundEntityStatus OutboundStatusBuilder::statusIn(const std::optional<EntityStatusSnapshot>& snapshot,
                                                     const std::optional<QString>& entityId, OutboundEntityKind kind,
                                                     OutboundEntityStatus fallback) {
    return snapshot ? snapshot->of(entityId, fallback, kind) : fallback;
}

void OutboundStatusBuilder::build(const EntityStatusSnapshot& snapshot) {
    // Set before the builder function runs, so shownStatus already matches the content being made.
    shown_ = statusIn(snapshot, entityId_, kind_, fallback_);
    replaceContent(this, content_, builder_ ? builder_(shown_, snapshot) : nullptr);
}

OutboundRefusalBuilder::OutboundRefusalBuilder(QString entityId, OutboundEntityKind kind, OutboundEntityStatus fallback,
                                               Builder builder, QWidget* parent)
    : QWidget(parent), entityId_(std::move(entityId)), kind_(kind), fallback_(fallback), builder_(std::move(builder)) {
    bareLayout(this);
    refresh();
}

void OutboundRefusalBuilder::refresh() {
    subscription_.cancel();
    auto reader = EntityStatusSources::reader();
    if (!reader) {
        // Gives the builder function the same values as an empty snapshot would: the fallback and
        // no code.
        replaceContent(this, content_, builder_ ? builder_(fallback_, std::nullopt) : nullptr);
        return;
    }
    build(reader->current().value_or(EntityStatusSnapshot()));
    QPointer<OutboundRefusalBuilder> self(this);
    subscription_ = reader->subscribe([self](const EntityStatusSnapshot& s) {
        if (self) self->build(s);
    });
}

void OutboundRefusalBuilder::build(const EntityStatusSnapshot& snapshot) {
    const auto status = snapshot.of(entityId_, fallback_, kind_);
    // The code is passed on whatever the status is; the builder function decides when to show it.
    replaceContent(this, content_, builder_ ? builder_(status, snapshot.refusalCodeOf(entityId_)) : nullptr);
}

}  // namespace tovix
