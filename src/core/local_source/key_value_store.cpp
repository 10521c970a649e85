/*
 * Turns typed settings into text and back on top of a backend that holds only strings. Reads go
 * straight to the backend's copy; the typed setters encode and then share put(), which writes the
 * row before the mirror. Text that does not parse reads as absent, so callers supply their own
 * defaults.
 */
#include "core/local_source/key_value_store.h"

#include "core/debugging/log.h"

#include <QRegularExpression>

#include <cmath>

namespace tovix {

KeyValueStore::KeyValueStore(std::shared_ptr<KeyValueBackend> backend, std::shared_ptr<LegacyStorageMirror> mirror)
    : backend_(std::move(backend)), mirror_(mirror ? std::move(mirror) : std::make_shared<NoLegacyStorageMirror>()) {}

std::optional<bool> KeyValueStore::decodeBool(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    if (*text == QLatin1String("true")) return true;
    if (*text == QLatin1String("false")) return false;
    return std::nullopt;
}

std::optional<qint64> KeyValueStore::decodeInt(const std::optional<QString>& text) {
    // The pattern refuses what toLongLong would let through, such as "+5" or " 5"; digits beyond
    // the 64-bit range pass it and are caught by `ok`.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+$"));
    if (!text || !re.match(*text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString KeyValueStore::encodeReal(double v) {
    // Whole numbers below 1e15 keep a ".0" so they stay distinct from integers: 3 becomes "3.0",
    // which decodeInt refuses, while 2.5 takes the shortest form, "2.5".
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 1e15) {
        return QString::number(v, 'f', 0) + QStringLiteral(".0");
    }
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> KeyValueStore::get(const QString& key) const {
    return backend_->read(key);
}

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
    return decodeBool(get(key));
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
    return decodeInt(get(key));
}

std::optional<QStringList> KeyValueStore::getStringList(const QString& key) const {
    const auto text = get(key);
    if (!text) return std::nullopt;
    return text->split(QStringLiteral("|||"));
}

QSet<QString> KeyValueStore::getKeys() const {
    return backend_->keys();
}

QCoro::Task<void> KeyValueStore::put(QString key, QString value) {
    try {
        auto written = backend_->write(key, value);
        co_await std::move(written);
    } catch (...) {
        Log::e(QStringLiteral("KeyValueStore put error"), LogError(std::current_exception()));
        // Returning here keeps the mirror from getting a value the table does not hold.
        co_return;
    }
    co_await mirror_->put(key, value);
}

QCoro::Task<void> KeyValueStore::setBool(QString key, bool value) {
    co_await put(std::move(key), encodeBool(value));
}

QCoro::Task<void> KeyValueStore::setInt(QString key, qint64 value) {
    co_await put(std::move(key), QString::number(value));
}

QCoro::Task<void> KeyValueStore::setStringList(QString key, QStringList value) {
    co_await put(std::move(key), encodeList(value));
}

QCoro::Task<void> KeyValueStore::remove(QString key) {
    // A throw here leaves the method before the mirror is touched, so both keep the key.
    co_await backend_->remove(key);
    co_await mirror_->remove(key);
}

Subscription KeyValueStore::watch(const QString& key, KeyValueBackend::Watcher watcher) {
    return backend_->watch(key, std::move(watcher));
}

}  // namespace tovix
