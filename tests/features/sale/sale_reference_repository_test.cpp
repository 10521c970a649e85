// The sale screen's reference data against a real database file: who may be chosen as seller,
// the fiscal-module switch, the cash boxes of a shop, and where the signed-in user is read from.

#include "features/sale/data/repositories/sale_reference_repository_impl.h"
#include "sale_store_fixture.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/http/http_types.h"
#include "tovix_client/users/users_api_client.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// Answers one user record and counts the calls.
struct CountingUsersApi : api::users::UsersApiClient {
    // Incremented before the failure check, so a request that ends in an error counts as well as
    // an answered one.
    int calls = 0;
    bool failing = false;
    // The answer differs from the fixture's stored cashier in two places, the name "Ann (server)"
    // and the cash box box-9, so a test can tell from the returned entity which source it came
    // from. The exception is raised inside the coroutine and reaches the caller when the task is
    // awaited.
    QCoro::Task<api::users::UserDto> getUserSelf() override {
        ++calls;
        if (failing) throw net::HttpError(net::HttpErrorType::BadResponse, net::RequestOptions{}, net::HttpResponse{503});
        api::users::UserDto dto;
        dto.id = kCashier;
        dto.firstName = QStringLiteral("Ann (server)");
        dto.currentShopId = kShop;
        dto.currentCashboxId = QStringLiteral("box-9");
        co_return dto;
    }
    QCoro::Task<api::users::UsersResponse> getUsers(qint64, std::optional<bool>) override { co_return api::users::UsersResponse{}; }
    QCoro::Task<api::users::UserPermissionsResponse> getUserPermissions(QString) override {
        co_return api::users::UserPermissionsResponse{};
    }
    QCoro::Task<api::BaseResponse> setCurrentShop(QString) override { co_return api::BaseResponse{}; }
};

class SaleReferenceTest : public SaleStoreTest {
protected:
    // The base class has to run first: the database and the settings handed to the repository are
    // created there, and copying them earlier would pass null pointers.
    void SetUp() override {
        SaleStoreTest::SetUp();
        users = std::make_shared<CountingUsersApi>();
        SaleReferenceDeps d;
        d.db = db;
        d.storage = storage;
        d.users = users;
        reference = std::make_shared<SaleReferenceRepositoryImpl>(d);
    }
    // The repository was given the database handle, so it is released before the base class closes
    // the database.
    void TearDown() override {
        reference.reset();
        SaleStoreTest::TearDown();
    }
    // Subscribes, waits for the first emission and returns its ids in the order delivered. The
    // callback writes into a local by reference, so the subscription must not be kept beyond this
    // call. If nothing arrives, the marker "<nothing>" comes back, which keeps a silent stream
    // apart from an emitted empty list.
    QStringList sellerIds() {
        std::optional<QStringList> ids;
        auto subscription = reference->watchUsers(
            [&](QList<UserEntity> list) {
                QStringList out;
                for (const auto& u : list) out << u.id.value_or(QString());
                ids = out;
            },
            {});
        EXPECT_TRUE(waitUntil([&] { return ids.has_value(); }));
        return ids.value_or(QStringList{QStringLiteral("<nothing>")});
    }
    // The fallback false is also a legitimate answer, so the expectation on the wait is what
    // separates a switched-off module from a stream that never emitted.
    bool eposEnabled() {
        std::optional<bool> on;
        auto subscription = reference->watchEposEnabled([&](bool v) { on = v; }, {});
        EXPECT_TRUE(waitUntil([&] { return on.has_value(); }));
        return on.value_or(false);
    }

    std::shared_ptr<CountingUsersApi> users;
    std::shared_ptr<SaleReferenceRepositoryImpl> reference;
};

// Walks one setting through three states: absent, a list holding one known and one unknown id, and
// an empty list. The unknown id "gone" is dropped because it has no stored user. Each call
// subscribes anew, so it sees the setting as it stands then.
TEST_F(SaleReferenceTest, SellersAreTheStoredUsersNamedInTheSettingsOrEveryoneWithoutTheKey) {
    putUser(QStringLiteral("u2"), QStringLiteral("Bob"), {}, kShop);
    putUser(QStringLiteral("u3"), QStringLiteral("Cid"), {}, kShop);
    EXPECT_EQ(sellerIds(), (QStringList{kCashier, QStringLiteral("u2"), QStringLiteral("u3")})) << "no key: everyone";

    runTask(storage->setSellerUserIds({QStringLiteral("u3"), QStringLiteral("gone")}));
    EXPECT_EQ(sellerIds(), QStringList{QStringLiteral("u3")});

    runTask(storage->setSellerUserIds({}));
    EXPECT_EQ(sellerIds(), QStringList{}) << "a key without ids: nobody";
}

TEST_F(SaleReferenceTest, TheFiscalModuleSwitchFollowsOnlyItsOwnCatalogueEntry) {
    // Replaces the whole catalogue, so no case inherits entries from the one before it.
    auto store = [this](QList<std::pair<QString, std::optional<qint64>>> rows) {
        QList<ApplicationTableData> apps;
        for (const auto& [id, status] : rows) {
            ApplicationTableData a;
            a.id = id;
            a.appCompanyStatus = status;
            apps << a;
        }
        runTask(db->applicationDao().replaceAll(apps));
    };
    struct Case {
        const char* name;
        QList<std::pair<QString, std::optional<qint64>>> rows;
        bool enabled;
    };
    const Case cases[] = {
        {"no entry", {}, false},
        {"another application is active", {{kScalesApplicationId, 1}}, false},
        {"the entry is inactive", {{kEposApplicationId, 0}}, false},
        {"the entry has no status", {{kEposApplicationId, std::nullopt}}, false},
        {"the entry is active", {{kScalesApplicationId, 0}, {kEposApplicationId, 1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.rows);
        EXPECT_EQ(eposEnabled(), c.enabled);
    }
}

// The allowed shops come first in the call and the wanted shop second. Box-1 is returned when
// shop1 is in both; a list with just "other" gives nothing, and neither does an empty shop id,
// even though shop1 is allowed.
TEST_F(SaleReferenceTest, CashBoxesAreThoseOfTheShopWhenTheShopIsAllowed) {
    putShop(kShop, QStringLiteral("Main"));
    CashboxSnapshot box;
    box.cashbox.id = QStringLiteral("box-1");
    box.cashbox.companyId = QStringLiteral("c1");
    box.cashbox.shopId = kShop;
    box.cashbox.ePos = 1;
    runTask(db->cashboxDao().replaceAll({box}));

    const auto allowed = runTask(reference->getCashBoxes({kShop}, kShop));
    ASSERT_EQ(allowed.size(), 1);
    EXPECT_EQ(allowed.first().id, QStringLiteral("box-1"));
    EXPECT_EQ(allowed.first().ePos, Number(1));
    EXPECT_TRUE(runTask(reference->getCashBoxes({QStringLiteral("other")}, kShop)).isEmpty());
    EXPECT_TRUE(runTask(reference->getCashBoxes({kShop}, QString())).isEmpty());
}

// The phases build on each other and the call counter is cumulative: 0 after the offline read, 1
// after the online one, still 1 after a local read, 2 after the failed request. Reordering them
// would change the expected counts and the stored record.
TEST_F(SaleReferenceTest, TheSignedInUserComesFromTheServerOnlyWhenAskedAndOnline) {
    // Offline by the settings: the stored record, no request.
    runTask(storage->setInternetConnection(false));
    const UserEntity local = runTask(reference->getUserSelf(true));
    EXPECT_EQ(users->calls, 0);
    EXPECT_EQ(local.firstName, QStringLiteral("Ann"));
    EXPECT_EQ(local.currentCashboxId, QString());

    // Online: the server's record, written to the store for the next local read.
    runTask(storage->setInternetConnection(true));
    const UserEntity remote = runTask(reference->getUserSelf(true));
    EXPECT_EQ(users->calls, 1);
    EXPECT_EQ(remote.currentCashboxId, QStringLiteral("box-9"));
    // The connection is still on here, so an unchanged counter shows that passing false alone is
    // enough to avoid the request.
    const UserEntity stored = runTask(reference->getUserSelf(false));
    EXPECT_EQ(users->calls, 1);
    EXPECT_EQ(stored.firstName, QStringLiteral("Ann (server)"));
    EXPECT_EQ(stored.currentCashboxId, QStringLiteral("box-9"));

    // Online but the service fails: the stored record, so the till keeps its cash box.
    users->failing = true;
    // The count of 2 proves that the server was really tried. Box-9 comes from the record saved in
    // the online phase, since the failing call returns no user.
    const UserEntity fallback = runTask(reference->getUserSelf(true));
    EXPECT_EQ(users->calls, 2);
    EXPECT_EQ(fallback.currentCashboxId, QStringLiteral("box-9"));
}

}  // namespace
}  // namespace tovix::sale::test
