#pragma once

// Where each entity's queued work for the server stands, as the outbound engine's status
// reader reports it, and the small screen parts that show it.

#include "core/async/subscription.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tovix {

// The sync engine has classes of these names for its own records; the parts' types live in an
// inline namespace of their own so that the two never share a symbol or a container key.
inline namespace outbound_view {

enum class OutboundEntityStatus { blocked, blockedByConflict, failed, notQueued, sending, synced };
enum class OutboundEntityKind { order, product, customer, productImport };

class OutboundStatusSnapshot {
public:
    OutboundStatusSnapshot() = default;  // the empty snapshot
    explicit OutboundStatusSnapshot(QDateTime takenAt) : takenAt_(std::move(takenAt)) {}

    void set(OutboundEntityKind kind, const QString& entityId, OutboundEntityStatus status);
    // The server's refusal code of a product's permanently failed operation.
    void setRefusalCode(const QString& productId, const QString& code);

    const std::optional<QDateTime>& takenAt() const { return takenAt_; }
    bool isEmpty() const { return statuses_.isEmpty(); }

    OutboundEntityStatus of(const std::optional<QString>& entityId,
                            OutboundEntityStatus fallback = OutboundEntityStatus::notQueued,
                            OutboundEntityKind entityKind = OutboundEntityKind::order) const;
    std::optional<QString> refusalCodeOf(const QString& entityId) const;

private:
    static QString keyOf(OutboundEntityKind kind, const QString& id);
    std::optional<QDateTime> takenAt_;
    QHash<QString, OutboundEntityStatus> statuses_;
    QHash<QString, QString> refusalCodes_;
};

// The outbound engine's status reader (registered in the session scope while a session is
// active). `subscribe` first hands the current snapshot, when there is one, then every new one.
class OutboundStatusReader {
public:
    virtual ~OutboundStatusReader() = default;
    virtual std::optional<OutboundStatusSnapshot> current() const = 0;
    [[nodiscard]] virtual Subscription subscribe(std::function<void(const OutboundStatusSnapshot&)> fn) = 0;
};

// How the status parts find the reader: the container's session registration unless a test
// sets its own source. Nothing while no session is active.
namespace OutboundStatusSnapshots {
using Source = std::function<std::shared_ptr<OutboundStatusReader>()>;
std::shared_ptr<OutboundStatusReader> reader();
void setSource(Source source);  // an empty source restores the container look-up
}  // namespace OutboundStatusSnapshots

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
    using Builder = std::function<QWidget*(OutboundEntityStatus status, const OutboundStatusSnapshot& snapshot)>;

    OutboundStatusBuilder(std::optional<QString> entityId, OutboundEntityKind kind, OutboundEntityStatus fallback,
                          Builder builder, QWidget* parent = nullptr);

    OutboundEntityStatus shownStatus() const { return shown_; }
    bool isSubscribed() const { return subscription_.isActive(); }
    QWidget* content() const { return content_; }
    // Builds again (also looks the reader up again).
    void refresh();

private:
    void build(const OutboundStatusSnapshot& snapshot);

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
    void build(const OutboundStatusSnapshot& snapshot);

    QString entityId_;
    OutboundEntityKind kind_;
    OutboundEntityStatus fallback_;
    Builder builder_;
    QPointer<QWidget> content_;
    Subscription subscription_;
};

}  // namespace outbound_view

}  // namespace tovix
