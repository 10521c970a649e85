/*
 * Names the settings keys and gives each typed access over a string store, with tokens held apart
 * in memory and in the credential store. Getters answer synchronously and fall back to a default
 * or nullopt; setters return a task that ends once the write has been tried. Plain settings pass
 * through the private helpers to the key-value store, while both token setters meet in
 * saveToken(). The two adapters at the end hold no state beyond the shared storage, so a token or
 * sub-domain changed there shows at their next call.
 */
#pragma once

// The typed settings store the whole program uses: one getter (with the key's default) and
// one setter per key, the session tokens (kept in the credential store), the logout wipe, and
// the adapters the HTTP stack reads.

#include "core/config/server_environment.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/secure_storage.h"
#include "core/network/contracts/network_contracts.h"

#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace tovix {

namespace storage_keys {
// The identifier is also the stored text, so renaming one here loses the values already saved
// under the old name.
#define TOVIX_KEY(name) inline const QString name = QStringLiteral(#name)
TOVIX_KEY(tovixAccessToken);
TOVIX_KEY(tovixRefreshToken);
TOVIX_KEY(subDomain);
TOVIX_KEY(serverType);
TOVIX_KEY(companyId);
TOVIX_KEY(companyName);
TOVIX_KEY(userId);
TOVIX_KEY(isAdmin);
TOVIX_KEY(currentShopId);
TOVIX_KEY(currentShopName);
TOVIX_KEY(historyId);
TOVIX_KEY(previousHistoryId);
TOVIX_KEY(closingRequestedHistoryId);
TOVIX_KEY(cashboxReconnectRequired);
TOVIX_KEY(deviceIdBack);
TOVIX_KEY(retailCurrency);
TOVIX_KEY(supplyCurrency);
TOVIX_KEY(defaultCurrency);
TOVIX_KEY(retailPrecision);
TOVIX_KEY(orderPrefix);
TOVIX_KEY(orderSequence);
TOVIX_KEY(timeZone);
TOVIX_KEY(serverUtcTimeDifference);
TOVIX_KEY(printer);
TOVIX_KEY(paperSize);
TOVIX_KEY(receiptPrintMode);
TOVIX_KEY(priceTagPrinter);
TOVIX_KEY(eposCheckBox);
TOVIX_KEY(internetConnection);
TOVIX_KEY(lastDateTimeOnline);
TOVIX_KEY(deviceID);
TOVIX_KEY(deviceGuid);
TOVIX_KEY(computerName);
TOVIX_KEY(osVersion);
TOVIX_KEY(keyboardType);
TOVIX_KEY(showScreenKeyboard);
TOVIX_KEY(wholesale);
TOVIX_KEY(discountUnit);
TOVIX_KEY(gs1Enabled);
TOVIX_KEY(multipleBarcodesEnabled);
TOVIX_KEY(allowNegativeBalance);
TOVIX_KEY(permitNegativeMarginality);
TOVIX_KEY(sellerUserIds);
TOVIX_KEY(country);
TOVIX_KEY(menuExpansion);
TOVIX_KEY(showRequests);
TOVIX_KEY(catalogTableByShopFilter);
TOVIX_KEY(initialDownload);
TOVIX_KEY(lastUpdateDateProduct);
TOVIX_KEY(lastUpdateDateOrder);
TOVIX_KEY(lastUpdateDateCustomer);
TOVIX_KEY(lastUpdateClientDebts);
TOVIX_KEY(orderSyncAttempts);
TOVIX_KEY(dbVersion);
// Spelled unlike the other keys; the accessors outboundMigrationV2() and setOutboundMigrationV2()
// use this exact stored name.
TOVIX_KEY(outbound_migration_v2);
// The list shared by all users, which bookmarkProducts() falls back to when a user has none.
TOVIX_KEY(bookmarkProducts);
#undef TOVIX_KEY
// Completed with company and user, as in "bookmarkProducts_7_42". The trailing underscore means
// the shared key above does not match, which is why keptKeys() lists that one by name.
inline const QString bookmarkProductsPrefix = QStringLiteral("bookmarkProducts_");
// Followed by the company alone for the company-wide flag, or by company, underscore and user for
// the per-user one.
inline const QString bookmarksMigratedPrefix = QStringLiteral("bookmarksMigratedToBackend_");

// Keys that survive the logout wipe (plus every key with one of the two prefixes above).
const QSet<QString>& keptKeys();
// True for a listed key and for any key that starts with one of the two prefixes; clear() asks
// this for each key in the table.
bool isKept(const QString& key);
}  // namespace storage_keys

// The wipe removed everything it could; these keys could not be removed.
class SettingsClearError : public std::runtime_error {
public:
    explicit SettingsClearError(QStringList failedKeys);
    // Failed tokens come first, then settings in sorted order, as clear() met them.
    QStringList failedKeys;
};

// A value for setKeys; monostate stands for a kind the store does not keep (skipped).
using SettingValue = std::variant<std::monostate, QString, qint64, double, bool, QStringList>;

// Shared by the program and its adapters through a shared_ptr. Settings live in the store it is
// given; only the two tokens are held here, because the credential store answers asynchronously
// while the getters must answer at once.
class LocalStorage {
public:
    // Reads the tokens from the credential store and moves tokens an earlier release left in
    // the table there.
    static QCoro::Task<std::shared_ptr<LocalStorage>> create(std::shared_ptr<KeyValueStore> store,
                                                             std::shared_ptr<SecureStorage> secure);

    // Direct access to the untyped store, without the defaults applied here. The reference is good
    // only while something still owns that store.
    KeyValueStore& store() const { return *store_; }

    // Session tokens.
    QString tovixAccessToken() const { return accessToken_.value_or(QString()); }
    // Empty when there is no token, like the access token above; the two cases cannot be told
    // apart from outside.
    QString refreshToken() const { return refreshToken_.value_or(QString()); }
    // Completes normally even when the credential store refuses; the failure is only logged.
    QCoro::Task<void> setTovixAccessToken(QString token);
    QCoro::Task<void> setRefreshToken(QString token);

    // Kept through logout, unlike the company and user ids, so the address survives for the next
    // sign-in.
    QString subDomain() const { return text(storage_keys::subDomain, {}); }
    // Wiped at logout, after which it reads "PROD" until it is set again.
    QString serverType() const { return text(storage_keys::serverType, QStringLiteral("PROD")); }
    QString companyId() const { return text(storage_keys::companyId, {}); }
    QString companyName() const { return text(storage_keys::companyName, {}); }
    QString userId() const { return text(storage_keys::userId, {}); }
    bool isAdmin() const { return flag(storage_keys::isAdmin, false); }
    // Optional rather than defaulted, so a caller can tell a shop never chosen from one stored as
    // empty text.
    std::optional<QString> currentShopId() const { return store_->get(storage_keys::currentShopId); }
    std::optional<QString> currentShopName() const { return store_->get(storage_keys::currentShopName); }
    std::optional<QString> historyId() const { return store_->get(storage_keys::historyId); }
    std::optional<QString> previousHistoryId() const { return store_->get(storage_keys::previousHistoryId); }
    std::optional<QString> closingRequestedHistoryId() const { return store_->get(storage_keys::closingRequestedHistoryId); }
    bool cashboxReconnectRequired() const { return flag(storage_keys::cashboxReconnectRequired, false); }
    // 0 stands for an id not yet stored as well as for a stored 0.
    qint64 deviceIdBack() const { return integer(storage_keys::deviceIdBack, 0); }
    QString retailCurrency() const { return text(storage_keys::retailCurrency, QStringLiteral("UZS")); }
    QString supplyCurrency() const { return text(storage_keys::supplyCurrency, QStringLiteral("USD")); }
    QString defaultCurrency() const { return text(storage_keys::defaultCurrency, QStringLiteral("UZS")); }
    qint64 retailPrecision() const { return integer(storage_keys::retailPrecision, 0); }
    QString orderPrefix() const { return text(storage_keys::orderPrefix, {}); }
    qint64 orderSequence() const { return integer(storage_keys::orderSequence, 0); }
    QString timeZone() const { return text(storage_keys::timeZone, {}); }
    // Zero is a valid difference, so absence is reported as nullopt instead of a default.
    std::optional<qint64> serverUtcTimeDifference() const { return store_->getInt(storage_keys::serverUtcTimeDifference); }
    std::optional<QString> printer() const { return store_->get(storage_keys::printer); }
    int paperSize() const;
    // paperSize() answers 80 both for a stored 80 and for nothing stored; this tells the two
    // apart. It looks only at presence, so an unreadable text counts too.
    bool hasPaperSize() const { return store_->get(storage_keys::paperSize).has_value(); }
    std::optional<QString> receiptPrintMode() const { return store_->get(storage_keys::receiptPrintMode); }
    std::optional<QString> priceTagPrinter() const { return store_->get(storage_keys::priceTagPrinter); }
    // Three states: true, false, and nullopt for a key that is absent or holds other text.
    std::optional<bool> eposCheckBox() const { return store_->getBool(storage_keys::eposCheckBox); }
    // Counts as connected until a false is stored.
    bool internetConnection() const { return flag(storage_keys::internetConnection, true); }
    QString lastDateTimeOnline() const { return text(storage_keys::lastDateTimeOnline, {}); }
    QString deviceID() const { return text(storage_keys::deviceID, {}); }
    QString computerName() const { return text(storage_keys::computerName, {}); }
    QString osVersion() const { return text(storage_keys::osVersion, {}); }
    QString keyboardType() const { return text(storage_keys::keyboardType, QStringLiteral("cyrillic")); }
    bool showScreenKeyboard() const { return flag(storage_keys::showScreenKeyboard, false); }
    bool wholesale() const { return flag(storage_keys::wholesale, false); }
    std::optional<QString> discountUnit() const { return store_->get(storage_keys::discountUnit); }
    bool gs1Enabled() const { return flag(storage_keys::gs1Enabled, false); }
    bool multipleBarcodesEnabled() const { return flag(storage_keys::multipleBarcodesEnabled, false); }
    bool allowNegativeBalance() const { return flag(storage_keys::allowNegativeBalance, false); }
    bool permitNegativeMarginality() const { return flag(storage_keys::permitNegativeMarginality, false); }
    // Without blank entries; nullopt means the key was never set, an empty list that it was set to
    // nothing.
    std::optional<QStringList> sellerUserIds() const;
    QString country() const { return text(storage_keys::country, QStringLiteral("UZ")); }
    bool menuExpansion() const { return flag(storage_keys::menuExpansion, true); }
    bool showRequests() const { return flag(storage_keys::showRequests, false); }
    bool catalogTableByShopFilter() const { return flag(storage_keys::catalogTableByShopFilter, false); }
    // Not among the kept keys, so it reads false again after a logout.
    bool initialDownload() const { return flag(storage_keys::initialDownload, false); }
    std::optional<QString> lastUpdateDateProduct() const { return store_->get(storage_keys::lastUpdateDateProduct); }
    std::optional<QString> lastUpdateDateOrder() const { return store_->get(storage_keys::lastUpdateDateOrder); }
    std::optional<QString> lastUpdateDateCustomer() const { return store_->get(storage_keys::lastUpdateDateCustomer); }
    std::optional<QString> lastUpdateClientDebts() const { return store_->get(storage_keys::lastUpdateClientDebts); }
    // Entries have the form "orderId:count", which getOrderSyncAttempts() takes apart. The list
    // outlives a logout.
    QStringList orderSyncAttempts() const { return store_->getStringList(storage_keys::orderSyncAttempts).value_or(QStringList()); }
    // The count from the first entry for this order, or 0 when there is none or it does not parse.
    qint64 getOrderSyncAttempts(const QString& orderId) const;
    // Starts at 1, not 0, when nothing is stored.
    qint64 dbVersion() const { return integer(storage_keys::dbVersion, 1); }
    std::optional<bool> outboundMigrationV2() const { return store_->getBool(storage_keys::outbound_migration_v2); }
    // Not a pure read: the first call for a user may copy the shared list to that user's key.
    // Empty while no company or user is known.
    QStringList bookmarkProducts();
    // False while no company or user is known.
    bool bookmarksMigratedToBackend() const;

    // Also wakes the watchers registered through watchServerAddress().
    QCoro::Task<void> setServerType(QString v) { return put(storage_keys::serverType, std::move(v)); }
    QCoro::Task<void> setCurrentShopId(QString v) { return put(storage_keys::currentShopId, std::move(v)); }
    QCoro::Task<void> setCurrentShopName(QString v) { return put(storage_keys::currentShopName, std::move(v)); }
    // Moves a differing, non-empty old id to previousHistoryId before storing the new one.
    QCoro::Task<void> setHistoryId(QString id);
    QCoro::Task<void> setClosingRequestedHistoryId(QString v) { return put(storage_keys::closingRequestedHistoryId, std::move(v)); }
    // Removes the key, so the getter gives nullopt and not an empty string. Unlike the setters, a
    // failure here reaches the caller.
    QCoro::Task<void> clearClosingRequestedHistoryId() { return store_->remove(storage_keys::closingRequestedHistoryId); }
    QCoro::Task<void> setCashboxReconnectRequired(bool v) { return store_->setBool(storage_keys::cashboxReconnectRequired, v); }
    QCoro::Task<void> setDeviceIdBack(qint64 v) { return store_->setInt(storage_keys::deviceIdBack, v); }
    QCoro::Task<void> setIsAdmin(bool v) { return store_->setBool(storage_keys::isAdmin, v); }
    QCoro::Task<void> setRetailCurrency(QString v) { return put(storage_keys::retailCurrency, std::move(v)); }
    QCoro::Task<void> setSupplyCurrency(QString v) { return put(storage_keys::supplyCurrency, std::move(v)); }
    QCoro::Task<void> setRetailPrecision(qint64 v) { return store_->setInt(storage_keys::retailPrecision, v); }
    QCoro::Task<void> setOrderPrefix(QString v) { return put(storage_keys::orderPrefix, std::move(v)); }
    QCoro::Task<void> setOrderSequence(qint64 v) { return store_->setInt(storage_keys::orderSequence, v); }
    QCoro::Task<void> setTimeZone(QString v) { return put(storage_keys::timeZone, std::move(v)); }
    QCoro::Task<void> setServerUtcTimeDifference(qint64 v) { return store_->setInt(storage_keys::serverUtcTimeDifference, v); }
    QCoro::Task<void> setPrinter(QString v) { return put(storage_keys::printer, std::move(v)); }
    // Stores a bare number such as "58"; the getter also understands the labels "58 mm" and "72/80
    // mm".
    QCoro::Task<void> setPaperSize(qint64 v) { return store_->setInt(storage_keys::paperSize, v); }
    QCoro::Task<void> setPriceTagPrinter(QString v) { return put(storage_keys::priceTagPrinter, std::move(v)); }
    QCoro::Task<void> setEposCheckBox(bool v) { return store_->setBool(storage_keys::eposCheckBox, v); }
    QCoro::Task<void> setInternetConnection(bool v) { return store_->setBool(storage_keys::internetConnection, v); }
    QCoro::Task<void> setLastDateTimeOnline(QString v) { return put(storage_keys::lastDateTimeOnline, std::move(v)); }
    QCoro::Task<void> setDeviceID(QString v) { return put(storage_keys::deviceID, std::move(v)); }
    QCoro::Task<void> setKeyboardType(QString v) { return put(storage_keys::keyboardType, std::move(v)); }
    QCoro::Task<void> setShowScreenKeyboard(bool v) { return store_->setBool(storage_keys::showScreenKeyboard, v); }
    QCoro::Task<void> setWholesale(bool v) { return store_->setBool(storage_keys::wholesale, v); }
    QCoro::Task<void> setDiscountUnit(QString v) { return put(storage_keys::discountUnit, std::move(v)); }
    QCoro::Task<void> setGs1Enabled(bool v) { return store_->setBool(storage_keys::gs1Enabled, v); }
    QCoro::Task<void> setMultipleBarcodesEnabled(bool v) { return store_->setBool(storage_keys::multipleBarcodesEnabled, v); }
    QCoro::Task<void> setAllowNegativeBalance(bool v) { return store_->setBool(storage_keys::allowNegativeBalance, v); }
    QCoro::Task<void> setPermitNegativeMarginality(bool v) { return store_->setBool(storage_keys::permitNegativeMarginality, v); }
    QCoro::Task<void> setSellerUserIds(QStringList v) { return store_->setStringList(storage_keys::sellerUserIds, std::move(v)); }
    QCoro::Task<void> setCountry(QString v) { return put(storage_keys::country, std::move(v)); }
    QCoro::Task<void> setMenuExpansion(bool v) { return store_->setBool(storage_keys::menuExpansion, v); }
    QCoro::Task<void> setShowRequests(bool v) { return store_->setBool(storage_keys::showRequests, v); }
    QCoro::Task<void> setDbVersion(qint64 v) { return store_->setInt(storage_keys::dbVersion, v); }
    QCoro::Task<void> setOutboundMigrationV2(bool v) { return store_->setBool(storage_keys::outbound_migration_v2, v); }
    // Takes the getter back to nullopt; a failing removal is passed on.
    QCoro::Task<void> resetLastUpdateDateProduct() { return store_->remove(storage_keys::lastUpdateDateProduct); }
    // Marks only the current company and user, and does nothing when either is empty.
    QCoro::Task<void> setBookmarksMigratedToBackend();

    // A sign-in: access token, refresh token, company id, company name, user id, sub-domain.
    QCoro::Task<void> setProfile(QString accessToken, QString companyId, QString companyName, QString refreshToken,
                                 QString subDomain, QString userId);
    // Writes one at a time in the given order, so for a repeated key the last value stands. A row
    // that fails is logged and the rest still follow.
    QCoro::Task<void> setKeys(std::vector<std::pair<QString, SettingValue>> values);

    // Calls `fn` at once with the current state and then on changes; an absent key counts as
    // false. Keep the returned subscription and cancel it to stop the calls.
    [[nodiscard]] Subscription watchGs1Enabled(std::function<void(bool)> fn);
    [[nodiscard]] Subscription watchMultipleBarcodesEnabled(std::function<void(bool)> fn);
    [[nodiscard]] Subscription watchAllowNegativeBalance(std::function<void(bool)> fn);
    // Called after each change of what the server's address is made of (server type, sub-domain).
    [[nodiscard]] Subscription watchServerAddress(std::function<void()> fn);

    // The logout wipe: the tokens first and whatever happens, then every key not kept,
    // going on past a key that cannot be removed. Throws SettingsClearError afterwards when
    // some key (or token) could not be removed.
    QCoro::Task<void> clear();

private:
    // Leaves both tokens empty; create() is what fills them, so it is the way in for outside code.
    LocalStorage(std::shared_ptr<KeyValueStore> store, std::shared_ptr<SecureStorage> secure)
        : store_(std::move(store)), secure_(std::move(secure)) {}

    // The fallback covers an absent key only. A stored empty string comes back as it is: an empty
    // country reads "", not "UZ".
    QString text(const QString& key, const QString& fallback) const { return store_->get(key).value_or(fallback); }
    // The fallback also covers text other than "true" and "false", so a stored "1" gives the
    // default.
    bool flag(const QString& key, bool fallback) const { return store_->getBool(key).value_or(fallback); }
    // Likewise for text that is no 64-bit integer: "3.0" gives the default.
    qint64 integer(const QString& key, qint64 fallback) const { return store_->getInt(key).value_or(fallback); }
    // Not a coroutine itself: the key is copied into the store's own parameter during the call, so
    // the reference need not outlive it.
    QCoro::Task<void> put(const QString& key, QString value) { return store_->put(key, std::move(value)); }
    // Expects one of the two token names; any name but the access token's is treated as the
    // refresh token.
    QCoro::Task<void> saveToken(QString name, QString value);
    Subscription watchFlag(const QString& key, std::function<void(bool)> fn);

    std::shared_ptr<KeyValueStore> store_;
    std::shared_ptr<SecureStorage> secure_;
    // What the getters answer from after create(). nullopt means no token is held, which during
    // create() is the sign to take over one left in the table.
    std::optional<QString> accessToken_;
    std::optional<QString> refreshToken_;
};

// The environment and sub-domain the HTTP stack reads.
class LocalStorageServerConfig : public ServerConfig {
public:
    explicit LocalStorageServerConfig(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}
    ServerEnvironment environment() const override;
    // Looked up at each call and not cached, so a new sub-domain is seen without rebuilding this
    // object.
    QString subDomain() const override { return storage_->subDomain(); }

private:
    std::shared_ptr<LocalStorage> storage_;
};

// Lets the HTTP stack read and replace the session tokens without knowing where they are kept.
// After clear() both reads give an empty string.
class LocalStorageNetworkCredentials : public net::NetworkCredentials {
public:
    explicit LocalStorageNetworkCredentials(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}
    QString accessToken() const override { return storage_->tovixAccessToken(); }
    QString refreshToken() const override { return storage_->refreshToken(); }
    // Readable through accessToken() as soon as the call has stored it in memory, before the
    // credential store has answered.
    QCoro::Task<void> saveAccessToken(QString token) override { return storage_->setTovixAccessToken(std::move(token)); }
    QCoro::Task<void> saveRefreshToken(QString token) override { return storage_->setRefreshToken(std::move(token)); }

private:
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix
