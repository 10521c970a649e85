/*
 * Answers the catalogue's reads and writes from public fields that a test sets beforehand or
 * changes midway. Live values travel through shared listener lists: the test emits into a list,
 * and whichever streams were listened to pass the value on. One-off reads are coroutines, and the
 * gated ones record the call first, then wait at their gate, and only then look at the failure
 * flag and the data, so a test can act while a call is held. Spreadsheet exports end up as
 * recorded rows instead of a file, while the striped picture is a real file in a temporary folder
 * that the global image cache points to.
 */
#pragma once

// A catalogue repository whose answers the test sets, counts or holds back, a label-scale
// store in memory, and a product picture in the image cache.

#include "call_gate.h"
#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "features/catalog/domain/repository/catalog_repository.h"
#include "features/catalog/presentation/bloc/catalog_bloc.h"

#include "core/shared_ui/buttons/cached_network_image.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <stdexcept>

namespace tovix::catalog::test {

// The lambda holds the list by shared pointer, so a stream may outlive the fake that made it. Each
// listen adds its own subscription to the same list, and only the value handler is passed on, so
// errors and completion do not travel this way.
template <class T>
Stream<T> catalogStreamOf(std::shared_ptr<Listeners<T>> listeners) {
    return Stream<T>([listeners](StreamHandlers<T> h) { return listeners->subscribe(h.onValue); });
}

using tovix::test::Gate;

class FakeCatalogRepository : public CatalogRepository {
public:
    std::shared_ptr<Listeners<UserEntity>> users = std::make_shared<Listeners<UserEntity>>();
    std::shared_ptr<Listeners<CatalogPermissions>> permissions = std::make_shared<Listeners<CatalogPermissions>>();
    std::shared_ptr<Listeners<bool>> negativeBalance = std::make_shared<Listeners<bool>>();
    std::shared_ptr<Listeners<bool>> products = std::make_shared<Listeners<bool>>();
    std::shared_ptr<Listeners<bool>> applications = std::make_shared<Listeners<bool>>();
    std::shared_ptr<Listeners<bool>> catalogChanges = std::make_shared<Listeners<bool>>();
    std::shared_ptr<Listeners<ProductSyncStatuses>> syncStatuses = std::make_shared<Listeners<ProductSyncStatuses>>();

    // Answers: the page's total decides the clamped page; `failPages` makes reads throw.
    qint64 total = 12;
    bool failPages = false;
    bool failStatistics = false;
    // A gate holds its call between the recording and the answer. Answers and failure flags are
    // read after the gate, so what a test sets while a call is held decides how that call ends.
    Gate pageGate;
    Gate statisticsGate;
    Gate settingsGate;
    Gate writeGate;
    QList<CatalogSearchFilter> pageReads;
    QList<CatalogSearchFilter> statisticsReads;
    bool keepsFigures = false;
    QList<CatalogSearchFilter> keptReads;
    // Filled by position, so adding or moving a field in the entity shifts these values without a
    // change here.
    CatalogStatistics figures{7, 10, 8, 2, 1, 1, 0, 3, 10, 100, 200};
    CompanyCurrencyEntity currency{QStringLiteral("c1"), 12650, QStringLiteral("UZS"), QStringLiteral("USD")};
    QMap<QString, CatalogTableSettingsEntity> layouts;  // by company + "/" + shop
    // Log of layout saves in the order they happen, as "start" and "done" entries. A start with no
    // matching done is a save still held at the gate or one that failed.
    QStringList writes;
    bool failWrites = false;
    bool failLayoutRead = false;
    bool scalesInstalled = false;
    QList<ScalableProductEntity> scalable;
    QList<CatalogExportProductEntity> exportRecords;
    bool failExport = false;
    // Page rows by id; a row without an entry has its id only.
    QMap<QString, CatalogProductEntity> productsById;
    // What the details read answers for its product id; none for any other.
    std::optional<CatalogProductDetailsEntity> details;
    // The sync record the details sheet follows, given at once when set.
    std::optional<ProductSyncRecordEntity> syncRecord;

    Stream<UserEntity> listenUserSelf() override { return catalogStreamOf(users); }
    Stream<CatalogPermissions> getUserPermissions() override { return catalogStreamOf(permissions); }
    Stream<bool> watchAllowNegativeBalance() override { return catalogStreamOf(negativeBalance); }
    Stream<bool> watchProducts() override { return catalogStreamOf(products); }
    Stream<bool> watchScalesIntegration() override { return catalogStreamOf(applications); }
    Stream<bool> watchCatalogChanges() override { return catalogStreamOf(catalogChanges); }
    Stream<ProductSyncStatuses> watchProductSyncStatuses() override { return catalogStreamOf(syncStatuses); }
    Stream<std::optional<ProductSyncRecordEntity>> watchProductSyncRecord(QString) override {
        // Copied when the stream is made, so a later change to the field does not reach a stream
        // already handed out. The value arrives during the listen call itself, before the caller
        // has its subscription, and nothing follows it.
        const std::optional<ProductSyncRecordEntity> record = syncRecord;
        return Stream<std::optional<ProductSyncRecordEntity>>([record](StreamHandlers<std::optional<ProductSyncRecordEntity>> h) {
            if (record && h.onValue) h.onValue(record);
            return Subscription();
        });
    }

    // The signed-in user a single read answers with.
    UserEntity self;
    QCoro::Task<UserEntity> getUserSelf() override { co_return UserEntity(self); }
    QCoro::Task<CompanyCurrencyEntity> getCompanyCurrency() override { co_return CompanyCurrencyEntity(currency); }

    // The filter is taken by value because the coroutine can be suspended at the gate after the
    // caller's own filter is gone.
    QCoro::Task<CatalogProductsPageEntity> getProductsPage(CatalogSearchFilter filter) override {
        // Recorded before the gate and the failure check, so held and failed reads count too.
        pageReads.push_back(filter);
        co_await pageGate.pass();
        if (failPages) throw std::runtime_error("disk I/O error");
        CatalogProductsPageEntity page;
        // Division rounded up: 12 items at a limit of 5 give (12 + 4) / 5 = 3 pages. With no items
        // the result would be 0, so it is raised to 1 and the clamp below keeps a valid range. The
        // limit must be above zero, being the divisor.
        const qint64 pages = std::max<qint64>(1, (total + filter.limit - 1) / filter.limit);
        // The answer may carry another page than the one asked for: with 3 pages, a request for
        // page 9 gets page 3 and a request for page 0 gets page 1.
        page.page = int(std::clamp<qint64>(filter.page, 1, pages));
        page.limit = filter.limit;
        page.totalItems = total;
        // Pages count from 1 and rows from 0. Page 3 at a limit of 5 starts at row 10, and with 12
        // items the loop stops at the total, giving p10 and p11.
        const qint64 first = (page.page - 1) * filter.limit;
        for (qint64 i = first; i < std::min<qint64>(total, first + filter.limit); ++i) {
            CatalogProductEntity p;
            p.id = QStringLiteral("p%1").arg(i);
            // Looked up by the generated id, so a prepared row shows only if its key is such an
            // id, for example "p3", and falls on a page that is read.
            page.products.push_back(productsById.value(p.id, p));
        }
        co_return page;
    }
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override {
        statisticsReads.push_back(filter);
        co_await statisticsGate.pass();
        if (failStatistics) throw std::runtime_error("statistics failed");
        co_return CatalogStatistics(figures);
    }
    // With `keepsFigures` the figures of a filter without a search are kept ready, as the store's
    // totals are.
    QCoro::Task<std::optional<CatalogStatistics>> getKeptStatistics(CatalogSearchFilter filter) override {
        keptReads.push_back(filter);
        // A missing query and an empty one both count as no search. The read is recorded above
        // even when the answer is empty, and no gate holds it.
        if (!keepsFigures || filter.query.value_or(QString()).isEmpty() == false) co_return std::nullopt;
        co_return std::optional<CatalogStatistics>(figures);
    }
    // The filter is ignored: the prepared records come back whole, whatever was asked.
    QCoro::Task<QList<CatalogExportProductEntity>> downloadTable(CatalogSearchFilter) override {
        if (failExport) throw std::runtime_error("export read failed");
        co_return QList<CatalogExportProductEntity>(exportRecords);
    }
    QCoro::Task<std::optional<CatalogProductDetailsEntity>> getProductDetails(QString id) override {
        if (details && details->id == id) co_return std::optional<CatalogProductDetailsEntity>(details);
        co_return std::nullopt;
    }
    QCoro::Task<QList<ScalableProductEntity>> getScalableProducts() override { co_return QList<ScalableProductEntity>(scalable); }
    QCoro::Task<bool> isScalesInstalled() override { co_return bool(scalesInstalled); }

    QCoro::Task<QList<BrandEntity>> getBrands() override { co_return QList<BrandEntity>{{QStringLiteral("b1"), QStringLiteral("Acme")}}; }
    QCoro::Task<QList<CatalogCategoryEntity>> getCategories() override { co_return QList<CatalogCategoryEntity>{}; }
    QCoro::Task<QList<CatalogSupplierEntity>> getSuppliers() override { co_return QList<CatalogSupplierEntity>{}; }
    QCoro::Task<QList<CustomFieldEntity>> getCustomFields() override { co_return QList<CustomFieldEntity>{}; }
    QCoro::Task<QList<SkuEntity>> getProductSkus() override { co_return QList<SkuEntity>{}; }
    QCoro::Task<QList<MeasurmentUnitEntity>> getMeasurmentUnits() override { co_return QList<MeasurmentUnitEntity>{}; }

    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) override {
        // The lookup comes after the gate, so a layout saved while this read is held is the one it
        // returns.
        co_await settingsGate.pass();
        if (failLayoutRead) throw std::runtime_error("broken layout");
        const QString key = companyId + QLatin1Char('/') + shopId;
        // A layout that was not saved gives no value, which differs from a saved layout with no
        // columns.
        if (!layouts.contains(key)) co_return std::nullopt;
        co_return layouts.value(key);
    }
    QCoro::Task<void> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) override {
        const QString key = companyId + QLatin1Char('/') + shopId;
        // Three columns for company c1 and shop s1 log "start c1/s1 3". Written before the gate,
        // it lets a test see whether a second save began before the first was done.
        writes.push_back(QStringLiteral("start %1 %2").arg(key).arg(settings.columns.size()));
        co_await writeGate.pass();
        if (failWrites) throw std::runtime_error("write failed");
        // Reached only by a save that passed the gate and did not fail, so a failed one leaves the
        // earlier layout in place.
        layouts.insert(key, settings);
        writes.push_back(QStringLiteral("done %1 %2").arg(key).arg(settings.columns.size()));
    }
};

class FakeScalesRepository : public ShtrihScalesRepository {
public:
    // Set by the test alone: the save methods below finish at once and drop their argument, so
    // reads keep answering with this value after a save.
    std::optional<QString> hash;
    std::optional<qint64> count;
    QCoro::Task<std::optional<QString>> getSnapshot() override { co_return std::optional<QString>(hash); }
    QCoro::Task<std::optional<qint64>> getCount() override { co_return std::optional<qint64>(count); }
    // The upload itself is not the catalogue's business.
    Stream<scales::ShtrihScalesUploadProgress> uploadProducts(QString, QString, QList<shtrih::ShtrihProduct>) override {
        // Ignores its handlers, so a listener gets no progress, no error and no end.
        return Stream<scales::ShtrihScalesUploadProgress>([](auto) { return Subscription(); });
    }
    QCoro::Task<QString> getHost() override { co_return QString(); }
    QCoro::Task<void> saveHost(QString) override { co_return; }
    QCoro::Task<QString> getPort() override { co_return QString(); }
    QCoro::Task<void> savePort(QString) override { co_return; }
    QCoro::Task<QString> getPin() override { co_return QString(); }
    QCoro::Task<void> savePin(QString) override { co_return; }
    QCoro::Task<void> saveCount(qint64) override { co_return; }
    QCoro::Task<void> saveSnapshot(QString) override { co_return; }
};

// Saves nowhere; records what would have been written.
class FakeXlsx : public GenerateXlsxForCatalogTable {
public:
    // The base gets a null dependency, which works because the overrides below do not call into
    // the base.
    FakeXlsx() : GenerateXlsxForCatalogTable(nullptr) {}
    std::optional<QString> answer = QStringLiteral("/tmp/Catalog.xlsx");
    QList<XlsxProductEntity> rows;
    QList<CatalogXlsxColumn> columns;
    bool perShop = false;
    // Counts direct exports and saved sheets alike, since saving a sheet goes through the same
    // method. The recorded rows and columns are those of the last call.
    int calls = 0;
    QCoro::Task<std::optional<QString>> generateAndDownloadExcel(QList<XlsxProductEntity> r, QList<CatalogXlsxColumn> c, bool p) override {
        ++calls;
        rows = r;
        columns = c;
        perShop = p;
        co_return std::optional<QString>(answer);
    }

    // The export's sheet: its rows as they were appended, slice by slice.
    struct Sheet : CatalogXlsxSheet {
        QList<CatalogXlsxColumn> columns;
        bool perShop = false;
        QList<XlsxProductEntity> rows;
        void append(const QList<XlsxProductEntity>& r) override { rows += r; }
    };
    // Leaves the fake's own record untouched: a sheet that is opened and filled but not saved does
    // not show in the call count or rows.
    std::shared_ptr<CatalogXlsxSheet> openSheet(const QList<CatalogXlsxColumn>& c, bool p) const override {
        auto sheet = std::make_shared<Sheet>();
        sheet->columns = c;
        sheet->perShop = p;
        return sheet;
    }
    QCoro::Task<std::optional<QString>> saveSheet(std::shared_ptr<CatalogXlsxSheet> sheet) override {
        // The cast to a reference throws std::bad_cast for a sheet of another type. The reference
        // stays valid across the await because the coroutine keeps the shared pointer parameter.
        const auto& s = dynamic_cast<const Sheet&>(*sheet);
        co_return co_await generateAndDownloadExcel(s.rows, s.columns, s.perShop);
    }
};

// A picture three times as wide as high, blue, red and green from left to right, in an image
// cache folder of its own for the test's life: a box it covers shows red alone, a box it is
// stretched into shows all three.
class StripedPicture {
public:
    StripedPicture() {
        ImageCache::instance().setFolder(dir_.path());
        QImage image(30, 10, QImage::Format_RGB32);
        // Columns 0 to 9 are blue, 10 to 19 red and 20 to 29 green. A square box covered from the
        // centre shows columns 10 to 19, hence red only.
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 10; ++y) image.setPixelColor(x, y, x < 10 ? Qt::blue : x < 20 ? Qt::red
                                                                                              : Qt::green);
        path_ = QDir(dir_.path()).filePath(QStringLiteral("striped.png"));
        image.save(path_);
    }
    // Runs before the members are destroyed, so the cache lets go of the folder before it is
    // deleted. The folder setting is global and is cleared, not restored, so two of these pictures
    // should not be alive at once.
    ~StripedPicture() { ImageCache::instance().setFolder({}); }
    QString path() const { return path_; }

private:
    // Deletes the folder and the picture in it on destruction, so the path is of use only while
    // this object lives.
    QTemporaryDir dir_;
    QString path_;
};

// Near enough to a colour, after antialiasing and smoothing.
inline bool near(const QColor& a, const QColor& b) {
    // Each channel must differ by less than 40, and alpha is not compared. Against pure red, (220,
    // 30, 30) passes with differences of 35, 30 and 30, while (215, 0, 0) fails at exactly 40.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace tovix::catalog::test
