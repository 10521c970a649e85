#pragma once

// Where each entity's queued work for the server stands, as the outbound engine's status
// reader reports it, and the small screen parts that show it.

#include "core/async/subscription.h"
#include "core/shared_ui/status/outbound_entity_status.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace tovix {
class EntityStatusSnapshot {
public:
    EntityStatusSnapshot() = default;  // the empty snapshot
    explicit EntityStatusSnapshot(QDateTime takenAt) : takenAt_(std::move(takenAt)) {}

    void set(OutboundEntityKind kind, const QString& entityId, OutboundEntityStatus status);
    // The server's refusal code of a product's permanently failed operation.
    void setRefusalCode(const QString& productId, const QString& code);

    const std::optional<QDateTime>& takenAt() const { return takenAt_; }
    bool isEmpty() const { return statuses_.isEmpty(); }

    OutboundEntityStatus of(const std::optional<QString>& entityId,
                            OutboundEntityStatus fallback = OutboundEntityStatus::notQueued,
                            OutboundEntityKind entityKind = OutboundEntityKind::order) const;
    std::optional<QString> refusalCodeOf(const QString& entityId) const;
    // The ids of the entities of that kind the snapshot has a status for.
    QStringList idsOf(OutboundEntityKind entityKind) const;

private:
    static QString keyOf(OutboundEntityKind kind, const QString& id);
    std::optional<QDateTime> takenAt_;
    QHash<QString, OutboundEntityStatus> statuses_;
    QHash<QString, QString> refusalCodes_;
};

// The outbound engine's status reader (registered in the session scope while a session is
// active). `subscribe` first hands the current snapshot, when there is one, then every new one.
class EntityStatusSource {
public:
    virtual ~EntityStatusSource() = default;
    virtual std::optional<EntityStatusSnapshot> current() const = 0;
    [[nodiscard]] virtual Subscription subscribe(std::function<void(const EntityStatusSnapshot&)> fn) = 0;
};

// A reader fed from outside: the application hands it each snapshot the outbound engine builds.
// Listeners are called on the thread that publishes.
class EntityStatusFeed : public EntityStatusSource {
public:
    std::optional<EntityStatusSnapshot> current() const override { return latest_; }
    [[nodiscard]] Subscription subscribe(std::function<void(const EntityStatusSnapshot&)> fn) override;
    void publish(EntityStatusSnapshot snapshot);

private:
    std::optional<EntityStatusSnapshot> latest_;
    Listeners<EntityStatusSnapshot> listeners_;
};

// How the status parts find the reader: the container's session registration unless a test
// sets its own source. Nothing while no session is active.
namespace EntityStatusSources {
using Source = std::function<std::shared_ptr<EntityStatusSource>()>;
std::shared_ptr<EntityStatusSource> reader();
void setSource(Source source);  // an empty source restores the container look-up
}  // namespace EntityStatusSources

// The small icon of one status: nothing for notQueued, a green check for synced, a blue dot
// spinner for sending and blocked, the warning triangle for failed and blockedByConflict.
class OutboundStatusIcon : public QWidget {
    Q_OBJECT
public:
    explicit OutboundStatusIcon(OutboundEntityStatus status, QWidget* parent = nullptr);
    OutboundEntityStatus status() const { return status_; }
    void setStatus(OutboundEntityStatus status);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isSpinning() const;

    // What the icon draws, for a painted list row: the edge of its square (0 for notQueued),
    // whether it turns, and the icon itself in `box` with the spinner turned by `angle` degrees.
    static int edgeOf(OutboundEntityStatus status);
    static bool spins(OutboundEntityStatus status);
    static void draw(QPainter& p, const QRectF& box, OutboundEntityStatus status, double angle);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OutboundEntityStatus status_;
    QVariantAnimation* spin_ = nullptr;
};

// Rebuilds its content with one entity's status on every new snapshot.
class OutboundStatusBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(OutboundEntityStatus status, const EntityStatusSnapshot& snapshot)>;

    OutboundStatusBuilder(std::optional<QString> entityId, OutboundEntityKind kind, OutboundEntityStatus fallback,
                          Builder builder, QWidget* parent = nullptr);

    // The entity's status in the reader's latest snapshot, the fallback without one or without a
    // record of the entity: what the builder hands on, and what a painted list row shows.
    static OutboundEntityStatus statusIn(const std::optional<EntityStatusSnapshot>& snapshot, const std::optional<QString>& entityId,
                                         OutboundEntityKind kind, OutboundEntityStatus fallback);

    OutboundEntityStatus shownStatus() const { return shown_; }
    bool isSubscribed() const { return subscription_.isActive(); }
    QWidget* content() const { return content_; }
    // Builds again (also looks the reader up again).
    void refresh();

private:
    void build(const EntityStatusSnapshot& snapshot);

    std::optional<QString> entityId_;
    OutboundEntityKind kind_;
    OutboundEntityStatus fallback_;
    Builder builder_;
    OutboundEntityStatus shown_;
    QPointer<QWidget> content_;
    Subscription subscription_;
};

// The same, with the server's refusal code of a product.
class OutboundRefusalBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(OutboundEntityStatus status, const std::optional<QString>& refusalCode)>;

    OutboundRefusalBuilder(QString entityId, OutboundEntityKind kind, OutboundEntityStatus fallback, Builder builder,
                           QWidget* parent = nullptr);
    void refresh();

private:
    void build(const EntityStatusSnapshot& snapshot);

    QString entityId_;
    OutboundEntityKind kind_;
    OutboundEntityStatus fallback_;
    Builder builder_;
    QPointer<QWidget> content_;
    Subscription subscription_;
};

}  // namespace tovix
