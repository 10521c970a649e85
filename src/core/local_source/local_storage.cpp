/*
 * Loads the session tokens into memory, serves them from there, and passes the other settings
 * through the key-value store. create() must finish before the object is used, since it fills the
 * tokens and moves any still lying in the table. Token and setting writes log a failure and go on,
 * whereas clear() gathers its failures and throws them together at the end. Bookmark data is keyed
 * by company and user, so those ids must be stored before it can be read or marked.
 */
#include "core/local_source/local_storage.h"

#include "core/debugging/log.h"

namespace tovix {

namespace storage_keys {

// These describe the machine and its devices, or must outlast a session, so clear() leaves them. A
// new key is wiped at logout unless it is added here or carries one of the kept prefixes.
const QSet<QString>& keptKeys() {
    static const QSet<QString> kept{bookmarkProducts, subDomain, deviceID, deviceGuid, computerName, osVersion,
                                    showScreenKeyboard, wholesale, paperSize, printer, receiptPrintMode,
                                    priceTagPrinter, keyboardType, orderSyncAttempts,
                                    // the checkout scale's extra port names
                                    QStringLiteral("scalePortNames")};
    return kept;
}

bool isKept(const QString& key) {
    return keptKeys().contains(key) || key.startsWith(bookmarkProductsPrefix) || key.startsWith(bookmarksMigratedPrefix);
}

}  // namespace storage_keys

// The base class is built first, so the message reads `keys` before the member takes it over by
// move.
SettingsClearError::SettingsClearError(QStringList keys)
    : std::runtime_error(("Some settings could not be removed: " + keys.join(QStringLiteral(", "))).toStdString()),
      failedKeys(std::move(keys)) {}

QCoro::Task<std::shared_ptr<LocalStorage>> LocalStorage::create(std::shared_ptr<KeyValueStore> store,
                                                                std::shared_ptr<SecureStorage> secure) {
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<LocalStorage> self(new LocalStorage(store, secure));
    self->accessToken_ = co_await secure->read(storage_keys::tovixAccessToken);
    self->refreshToken_ = co_await secure->read(storage_keys::tovixRefreshToken);
    // Tokens an earlier release kept in the table move to the credential store once.
    const QStringList tokenNames{storage_keys::tovixAccessToken, storage_keys::tovixRefreshToken};
    for (const QString& name : tokenNames) {
        const auto legacy = store->get(name);
        if (!legacy) continue;
        auto& held = name == storage_keys::tovixAccessToken ? self->accessToken_ : self->refreshToken_;
        // A token already in the credential store wins; the copy in the table is then just
        // dropped.
        if (!held) {
            // Written before the row is removed: if the credential store throws, create() fails
            // with the table's copy still there for the next start.
            co_await secure->write(name, *legacy);
            held = *legacy;
        }
        co_await store->remove(name);
    }
    co_return self;
}

QCoro::Task<void> LocalStorage::saveToken(QString name, QString value) {
    (name == storage_keys::tovixAccessToken ? accessToken_ : refreshToken_) = value;
    try {
        auto written = secure_->write(name, value);
        co_await std::move(written);
    } catch (...) {
        Log::e(QStringLiteral("KeyValueStore put error"), LogError(std::current_exception()));
    }
}

QCoro::Task<void> LocalStorage::setTovixAccessToken(QString token) {
    return saveToken(storage_keys::tovixAccessToken, std::move(token));
}

QCoro::Task<void> LocalStorage::setRefreshToken(QString token) {
    return saveToken(storage_keys::tovixRefreshToken, std::move(token));
}

int LocalStorage::paperSize() const {
    const auto text = store_->get(storage_keys::paperSize);
    // The setting may be a plain number or a label. "58" parses directly, "58 mm" does not and is
    // matched below, and a missing or unknown text gives 80.
    if (const auto n = KeyValueStore::decodeInt(text)) return int(*n);
    if (text == QStringLiteral("72/80 mm")) return 80;
    if (text == QStringLiteral("58 mm")) return 58;
    return 80;
}

std::optional<QStringList> LocalStorage::sellerUserIds() const {
    auto list = store_->getStringList(storage_keys::sellerUserIds);
    if (!list) return std::nullopt;
    // Splitting an empty text yields one empty string, so a stored empty list would come back as
    // [""]. Removing the blanks makes it empty again, still distinct from nullopt for a key never
    // set.
    list->removeAll(QString());
    return list;
}

qint64 LocalStorage::getOrderSyncAttempts(const QString& orderId) const {
    // The colon belongs to the prefix so that order "12" does not match an entry "123:4". For
    // "12:3" the remainder "3" gives 3; a remainder that is no integer gives 0.
    const QString prefix = orderId + QLatin1Char(':');
    for (const QString& element : orderSyncAttempts()) {
        if (!element.startsWith(prefix)) continue;
        return KeyValueStore::decodeInt(element.mid(prefix.size())).value_or(0);
    }
    return 0;
}

QStringList LocalStorage::bookmarkProducts() {
    const QString company = companyId();
    const QString user = userId();
    if (company.isEmpty() || user.isEmpty()) return {};
    // Company "7" and user "42" read "bookmarkProducts_7_42". The shared list is consulted only
    // when this key is absent, so a stored per-user list hides it, and it stays in place for other
    // users to start from.
    const QString perUser = storage_keys::bookmarkProductsPrefix + company + QLatin1Char('_') + user;
    if (auto list = store_->getStringList(perUser)) return *list;
    const auto legacy = store_->getStringList(storage_keys::bookmarkProducts);
    if (legacy && !legacy->isEmpty()) {
        store_->setStringList(perUser, *legacy);  // not awaited: the copy is already in hand
        return *legacy;
    }
    return {};
}

bool LocalStorage::bookmarksMigratedToBackend() const {
    const QString company = companyId();
    const QString user = userId();
    if (company.isEmpty() || user.isEmpty()) return false;
    // Comparing with true makes an absent flag and a stored false alike: both fall through to the
    // company-wide flag, which setBookmarksMigratedToBackend() does not write.
    if (store_->getBool(storage_keys::bookmarksMigratedPrefix + company + QLatin1Char('_') + user) == true) return true;
    return store_->getBool(storage_keys::bookmarksMigratedPrefix + company).value_or(false);
}

QCoro::Task<void> LocalStorage::setBookmarksMigratedToBackend() {
    const QString company = companyId();
    const QString user = userId();
    if (company.isEmpty() || user.isEmpty()) co_return;
    co_await store_->setBool(storage_keys::bookmarksMigratedPrefix + company + QLatin1Char('_') + user, true);
}

QCoro::Task<void> LocalStorage::setHistoryId(QString id) {
    const auto current = historyId();
    // The old id is saved before it is overwritten, and only when it differs. Going from "5" to
    // "6" stores "5" as previous; setting "6" again leaves that "5" alone.
    if (current && !current->isEmpty() && *current != id) co_await put(storage_keys::previousHistoryId, *current);
    co_await put(storage_keys::historyId, id);
}

QCoro::Task<void> LocalStorage::setProfile(QString accessToken, QString company, QString name, QString refresh,
                                           QString sub, QString user) {
    co_await setTovixAccessToken(accessToken);
    co_await setRefreshToken(refresh);
    co_await put(storage_keys::companyId, company);
    co_await put(storage_keys::companyName, name);
    co_await put(storage_keys::userId, user);
    // Last, so a server address watcher woken by this write finds the tokens, company and user
    // already dealt with.
    co_await put(storage_keys::subDomain, sub);
}

QCoro::Task<void> LocalStorage::setKeys(std::vector<std::pair<QString, SettingValue>> values) {
    for (const auto& [key, value] : values) {
        std::optional<QString> text;
        if (const auto* s = std::get_if<QString>(&value)) text = *s;
        else if (const auto* i = std::get_if<qint64>(&value)) text = QString::number(*i);
        else if (const auto* d = std::get_if<double>(&value)) text = KeyValueStore::encodeReal(*d);
        else if (const auto* b = std::get_if<bool>(&value)) text = KeyValueStore::encodeBool(*b);
        else if (const auto* l = std::get_if<QStringList>(&value)) text = KeyValueStore::encodeList(*l);
        // A monostate leaves `text` empty and is skipped. Everything else goes to the table, so a
        // token must go through its own setter to reach the credential store.
        if (text) co_await put(key, *text);
    }
}

Subscription LocalStorage::watchFlag(const QString& key, std::function<void(bool)> fn) {
    // An absent key reports false, which matches the getters of the three flags watched this way;
    // a flag that defaults to true would need other handling.
    return store_->watch(key, [fn](const std::optional<QString>& v) { fn(v == QStringLiteral("true")); });
}

Subscription LocalStorage::watchGs1Enabled(std::function<void(bool)> fn) {
    return watchFlag(storage_keys::gs1Enabled, std::move(fn));
}

Subscription LocalStorage::watchMultipleBarcodesEnabled(std::function<void(bool)> fn) {
    return watchFlag(storage_keys::multipleBarcodesEnabled, std::move(fn));
}

Subscription LocalStorage::watchAllowNegativeBalance(std::function<void(bool)> fn) {
    return watchFlag(storage_keys::allowNegativeBalance, std::move(fn));
}

Subscription LocalStorage::watchServerAddress(std::function<void()> fn) {
    // Each watch reports its current value on registration, so `fn` runs twice before this
    // returns. Both must be cancelled together, hence the one subscription around the pair.
    auto both = std::make_shared<std::pair<Subscription, Subscription>>(
        store_->watch(storage_keys::serverType, [fn](const std::optional<QString>&) { fn(); }),
        store_->watch(storage_keys::subDomain, [fn](const std::optional<QString>&) { fn(); }));
    return Subscription([both] {
        both->first.cancel();
        both->second.cancel();
    });
}

QCoro::Task<void> LocalStorage::clear() {
    QStringList failed;
    // The tokens go first and unconditionally: a signed-out cashier must never be signed in
    // again by a token left behind.
    accessToken_.reset();
    refreshToken_.reset();
    const QStringList tokenNames{storage_keys::tovixAccessToken, storage_keys::tovixRefreshToken};
    for (const QString& name : tokenNames) {
        try {
            auto removed = secure_->remove(name);
            co_await std::move(removed);
        } catch (...) {
            Log::e(QStringLiteral("LocalStorage: removing a session token failed"), LogError(std::current_exception()));
            failed << name;
        }
    }
    // A snapshot: a key first written while the wipe is running is not removed by it. Sorting
    // gives the removals and the list of failures a steady order, which a QSet does not.
    QStringList keys = store_->getKeys().values();
    keys.sort();
    for (const QString& key : keys) {
        if (storage_keys::isKept(key)) continue;
        try {
            auto removed = store_->remove(key);
            co_await std::move(removed);
        } catch (...) {
            Log::e(QStringLiteral("LocalStorage: removing a setting failed"), LogError(std::current_exception()));
            failed << key;
        }
    }
    if (!failed.isEmpty()) throw SettingsClearError(failed);
}

ServerEnvironment LocalStorageServerConfig::environment() const {
    const QString type = storage_->serverType();
    if (type == QLatin1String("PROD")) return ServerEnvironment::production;
    if (type == QLatin1String("STAGING")) return ServerEnvironment::staging;
    if (type == QLatin1String("DEV")) return ServerEnvironment::development;
    // An absent type never gets here, because serverType() answers "PROD" for it; an unrecognised
    // text does, and means quality assurance.
    return ServerEnvironment::qualityAssurance;
}

}  // namespace tovix
