#pragma once

// The untyped settings store: reads from the backend's in-memory copy, writes through it, and
// mirrors every successful write and every removal into the legacy store.

#include "core/local_source/key_value_backend.h"

#include <QStringList>

#include <memory>

namespace tovix {

class KeyValueStore {
public:
    KeyValueStore(std::shared_ptr<KeyValueBackend> backend, std::shared_ptr<LegacyStorageMirror> mirror);

    std::optional<QString> get(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    QSet<QString> getKeys() const;

    // A failing row write is logged and swallowed: the old value stays.
    QCoro::Task<void> put(QString key, QString value);
    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    // A failing removal reaches the caller.
    QCoro::Task<void> remove(QString key);

    [[nodiscard]] Subscription watch(const QString& key, KeyValueBackend::Watcher watcher);

    // The encodings of the store.
    static QString encodeBool(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static std::optional<bool> decodeBool(const std::optional<QString>& text);
    static std::optional<qint64> decodeInt(const std::optional<QString>& text);
    static QString encodeList(const QStringList& list) { return list.join(QStringLiteral("|||")); }
    static QString encodeReal(double v);

private:
    std::shared_ptr<KeyValueBackend> backend_;
    std::shared_ptr<LegacyStorageMirror> mirror_;
};

}  // namespace tovix
