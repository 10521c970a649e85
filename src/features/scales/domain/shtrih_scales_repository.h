#pragma once

// The label-scale upload as the catalogue and the scales screens see it: the scale's connection
// settings and the record of the last upload (machine values in the credential store), the
// upload itself as a stream of progress events, the PLU rows and the snapshot hash.

#include "core/database_sqlite/stream.h"
#include "core/value/value.h"
#include "features/catalog/domain/entities/catalog_entities.h"
#include "shtrih_api/src/models/shtrih_product.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <variant>

namespace tovix::scales {

using catalog::ScalableProductEntity;

struct ShtrihScalesUploadStarted {
    int total = 0;
    bool operator==(const ShtrihScalesUploadStarted&) const = default;
};
struct ShtrihScalesUploadProgressed {
    int uploaded = 0;
    int total = 0;
    bool operator==(const ShtrihScalesUploadProgressed&) const = default;
};
struct ShtrihScalesUploadFinished {
    int total = 0;
    bool operator==(const ShtrihScalesUploadFinished&) const = default;
};
using ShtrihScalesUploadProgress = std::variant<ShtrihScalesUploadStarted, ShtrihScalesUploadProgressed, ShtrihScalesUploadFinished>;
// "ShtrihScalesUploadProgress.progressed(uploaded: 50, total: 120)" and its siblings.
QString toText(const ShtrihScalesUploadProgress& progress);

// connect: clearing the table failed (nothing written); upload: writing rows failed.
enum class ShtrihScalesUploadPhase { connect,
                                     upload };

// The one failure of an upload. what() is
// "ShtrihScalesUploadException(ShtrihScalesUploadPhase.<phase>): <message>".
class ShtrihScalesUploadException : public std::runtime_error {
public:
    ShtrihScalesUploadException(ShtrihScalesUploadPhase phase, QString message);
    ShtrihScalesUploadPhase phase() const { return phase_; }
    const QString& message() const { return message_; }

private:
    ShtrihScalesUploadPhase phase_;
    QString message_;
};

class ShtrihScalesRepository {
public:
    virtual ~ShtrihScalesRepository() = default;

    // Clears the scale's table, then writes the rows 50 at a time. Nothing happens until the
    // stream is listened to; ending the subscription stops the upload after the chunk being
    // written. Fails with ShtrihScalesUploadException.
    virtual Stream<ShtrihScalesUploadProgress> uploadProducts(QString host, QString port, QList<shtrih::ShtrihProduct> rows) = 0;

    virtual QCoro::Task<QString> getHost() = 0;
    virtual QCoro::Task<void> saveHost(QString host) = 0;
    virtual QCoro::Task<QString> getPort() = 0;
    virtual QCoro::Task<void> savePort(QString port) = 0;
    virtual QCoro::Task<QString> getPin() = 0;
    virtual QCoro::Task<void> savePin(QString pin) = 0;
    virtual QCoro::Task<std::optional<qint64>> getCount() = 0;
    virtual QCoro::Task<void> saveCount(qint64 count) = 0;
    virtual QCoro::Task<std::optional<QString>> getSnapshot() = 0;
    virtual QCoro::Task<void> saveSnapshot(QString snapshot) = 0;
};

// The rows to write: products with a PLU, in order, the price rounded halves away from zero.
shtrih::ShtrihProduct toPluProduct(const ScalableProductEntity& product);
QList<shtrih::ShtrihProduct> toPluProducts(const QList<ScalableProductEntity>& products);

class ShtrihScalesSnapshot {
public:
    // The same for the same products in any order; changes with a PLU, code, name or price.
    static QString hashOf(const QList<ScalableProductEntity>& products);
    // 64-bit FNV-1a over the text's UTF-16 units (high byte first), as a signed decimal.
    static QString hashText(const QString& text);
    // A double as the snapshot writes it: shortest round trip, "12000.0", "0.5", "1e+21", "1e-7".
    static QString numberText(double value);
};

}  // namespace tovix::scales
