/*
 * Supplies the fakes, sample data and base fixture shared by the price-tag and printer-settings
 * tests. The fixture opens a database file in the test's temporary folder, builds the settings
 * store and DAOs on it, and joins the template DAO and the in-memory server into a repository.
 * Tests change the public fields of the fakes to steer answers and read their counters afterwards.
 * The free functions build DTOs and entities with sizes that fit together, and open printed PDF
 * bytes for reading.
 */
#pragma once

// A real database file with its settings store, a server of price-tag templates in memory,
// pictures by address, and the file printer in a temporary folder.

#include "core/async/async.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/local_storage_dao_backend.h"
#include "core/utils/printer/file_printing.h"
#include "features/app_settings/app_settings_repository.h"
#include "features/price_tags/data/price_tag_layout.h"
#include "features/price_tags/data/price_tag_repository_impl.h"
#include "tovix_client/price_tag/price_tag_api_client.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovix::test {

// Both calls count themselves before they look at `failing`, so a refused call is counted too. The
// exception is kept in the task and comes out when the caller awaits it.
class MemoryPriceTagApi final : public api::price_tag::PriceTagApiClient {
public:
    QList<api::price_tag::PriceTagDto> templates;
    int listCalls = 0;
    int detailCalls = 0;
    bool failing = false;
    std::optional<api::price_tag::PriceTagDto> detailAnswer;  // answers every detail call when set

    QCoro::Task<api::price_tag::PriceTagsResponse> getPriceTags() override {
        ++listCalls;
        if (failing) throw std::runtime_error("offline");
        api::price_tag::PriceTagsResponse r;
        // Only id and name are passed on; size, barcode type and elements are available through
        // `getPriceTag` alone.
        for (const auto& t : templates) r.priceTags.push_back({t.id, t.name});
        co_return r;
    }
    QCoro::Task<api::price_tag::PriceTagDto> getPriceTag(QString id) override {
        ++detailCalls;
        if (failing) throw std::runtime_error("offline");
        // A set `detailAnswer` wins over the list, whatever id was asked for, but `failing` still
        // comes first.
        if (detailAnswer) co_return api::price_tag::PriceTagDto(*detailAnswer);
        for (const auto& t : templates) {
            if (t.id == id) co_return api::price_tag::PriceTagDto(t);
        }
        // An id that is not in `templates` is an error, not an empty template, so a test notices
        // an unexpected fetch.
        throw std::runtime_error("no such template");
    }
};

// Pictures by address; any other address fails. Counts the loads.
class MemoryPictures final : public price_tags::PriceTagImageSource {
public:
    QHash<QString, QImage> pictures;
    QStringList loads;
    // With zero the load finishes without suspending; a positive value lets a test act while a
    // picture is still on its way.
    int delayMs = 0;
    QCoro::Task<QImage> load(QString url) override {
        // The address is noted before the delay and the lookup, so failed and repeated loads
        // appear as well.
        loads.push_back(url);
        if (delayMs > 0) {
            auto waiting = async::delay(std::chrono::milliseconds(delayMs));
            co_await std::move(waiting);
        }
        if (!pictures.contains(url)) throw price_tags::PriceTagImageUnavailableException(url);
        co_return QImage(pictures.value(url));
    }
};

// The height `h` is stored in the DTO's `length`. The id is derived from the key, for example
// "e-barcode", so two elements with the same key in one template would share an id.
inline api::price_tag::PriceTagPropertyDto element(const char* key, const char* type, double x, double y, double w, double h) {
    api::price_tag::PriceTagPropertyDto p;
    p.id = QStringLiteral("e-") + QString::fromLatin1(key);
    p.name = QString::fromLatin1(key);
    p.type = QString::fromLatin1(type);
    p.xAxis = x;
    p.yAxis = y;
    p.width = w;
    p.length = h;
    p.fontSize = 12;
    return p;
}

// The default elements stack without overlap inside 58 x 40: they cover 2 to 10, 12 to 20 and 22
// to 38 downwards, and 2 to 56 across. Pass `std::nullopt` for a template without a width or
// height.
inline api::price_tag::PriceTagDto templateDto(const char* id, const char* name, std::optional<double> w = 58, std::optional<double> h = 40) {
    api::price_tag::PriceTagDto t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromUtf8(name);
    t.width = w;
    t.length = h;
    t.barcodeType = QStringLiteral("EAN13");
    t.properties = {element("product_name", "text", 2, 2, 54, 8), element("retail_price", "text", 2, 12, 54, 8),
                    element("barcode", "barcode", 2, 22, 54, 16)};
    return t;
}

inline catalog::PriceTagProductEntity product(const char* id, const char* name, const char* barcode, double price = 15000) {
    catalog::PriceTagProductEntity p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromUtf8(name);
    p.barcode = QString::fromUtf8(barcode);
    p.retailPrice = price;
    return p;
}

// The document reads from the buffer, so both are given to `owner` and live as long as it does.
// The data must be set before the buffer is opened, since QBuffer ignores `setData` while open.
// Loading from a device returns no result, so callers check the document itself.
inline QPdfDocument* readPdf(const QByteArray& bytes, QObject* owner) {
    auto* buffer = new QBuffer(owner);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto* doc = new QPdfDocument(owner);
    doc->load(buffer);
    return doc;
}

class PriceTagStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        db = runTask(TovixSqliteDatabase::openFile(tempPath("tovix.sqlite"), true));
        // The local storage table is initialized before the key-value store and `LocalStorage` are
        // built on top of it.
        runTask(db->localStorageDao().initialize());
        auto kv = std::make_shared<KeyValueStore>(std::make_shared<LocalStorageDaoBackend>(db), nullptr);
        storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        // This shared pointer points at the DAO but shares ownership of the database, so holding
        // `dao` keeps the database object alive. `settingsDao` works the same way.
        dao = std::shared_ptr<PriceTagTemplateDao>(db, &priceTagTemplateDaoOf(*db));
        settingsDao = std::shared_ptr<AppSettingsDao>(db, &db->appSettingsDao());
        // The repository holds this same object, so a test may change `templates` or `failing` at
        // any time after setup.
        api = std::make_shared<MemoryPriceTagApi>();
        repository = std::make_shared<price_tags::PriceTagRepositoryImpl>(api, dao);
        printing = std::make_shared<FilePrinting>(QDir(tempPath()).filePath(QStringLiteral("printed")));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp threw, and then `db` may still be null.
        if (db) runTask(db->close());
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<PriceTagTemplateDao> dao;
    std::shared_ptr<AppSettingsDao> settingsDao;
    std::shared_ptr<MemoryPriceTagApi> api;
    std::shared_ptr<price_tags::PriceTagRepositoryImpl> repository;
    std::shared_ptr<FilePrinting> printing;
};

}  // namespace tovix::test
