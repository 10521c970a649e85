/*
 * Checks signing in to the demo server and what a session may do afterwards, using the
 * application's own API clients. A sign-in leaves its tokens in the fixture's credentials, and
 * later calls send them. When the server refuses the access token, the client trades the refresh
 * token for a new pair and repeats the call; when that is refused too, the session's end is noted
 * in expiredGenerations. The last test builds stores directly and compares them without any
 * request.
 */
#include "demo_fixture.h"
#include "core/network/error/error_model.h"

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

// Holds no state of its own. gtest makes a new fixture object for each test, so the list of ended
// sessions starts afresh every time.
class DemoSignInTest : public DemoServerTest {};

TEST_F(DemoSignInTest, CompanyLookUpTakesTheNameWithOrWithoutItsEnvironmentPrefix) {
    api::auth::AuthApiClientImpl auth(publicHttp, base, api::apiParseErrorLogger());
    // The look-up drops the "dev:" prefix and ignores letter case: all three spellings must find
    // the same company, and the answer holds the plain "demo" whichever was typed.
    for (const char* name : {"demo", "dev:demo", "DEMO"}) {
        const Json found = runTask(auth.searchCompany(QString::fromLatin1(name)));
        EXPECT_EQ(found.value("id", ""), server->store().companyId.toStdString()) << name;
        EXPECT_EQ(found.value("subdomen", ""), "demo") << name;
    }
    // failureOf runs a task that is expected to fail and hands back its exception, from which
    // statusOf reads the HTTP status.
    EXPECT_EQ(statusOf(failureOf(auth.searchCompany(QStringLiteral("no such shop")))), 404);

    const auto where = runTask(auth.string());
    EXPECT_EQ(where.country, QStringLiteral("UZ"));
    ASSERT_TRUE(where.currency.has_value());
    EXPECT_EQ(where.currency->iso, QStringLiteral("UZS"));
}

TEST_F(DemoSignInTest, PasswordSignInChecksPhoneAndPasswordOfEachSeededUser) {
    struct Case {
        const char* phone;
        const char* password;
        int status;  // 0: signed in
    };
    // The first four rows are the seeded users; the others show the two kinds of refusal. A wrong
    // password and an unknown phone both give 400, while an empty required field gives 422.
    const Case cases[] = {
        {"998901112233", "demo1234", 0},
        {"+998 (90) 222-33-44", "kassa1234", 0},  // the phone as typed, with its mask
        {"998903334455", "kassa5678", 0},
        {"998904445566", "sklad1234", 0},
        {"998901112233", "kassa1234", 400},  // another user's password
        {"998909999999", "demo1234", 400},   // nobody has this phone
        {"998901112233", "", 422},           // a required field left empty
    };
    api::auth::AuthApiClientImpl auth(publicHttp, base, api::apiParseErrorLogger());
    QSet<QString> tokens;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " / " + c.password);
        api::auth::LoginRequest request;
        request.companyId = server->store().companyId;
        request.phone = QString::fromLatin1(c.phone);
        request.password = QString::fromLatin1(c.password);
        request.deviceGuid = QStringLiteral("guid-1");
        auto task = auth.signIn(request);
        // The task is moved into exactly one of the two helpers, failureOf here or runTask further
        // down, and must not be touched after that.
        if (c.status != 0) {
            const auto failure = failureOf(std::move(task));
            EXPECT_EQ(statusOf(failure), c.status);
            // The wording is checked for 400 only. It is the same for a wrong password and for an
            // unknown phone, so the answer does not tell which of the two was wrong.
            if (c.status == 400) {
                // The sign-in page turns exactly these words into its own text.
                try {
                    std::rethrow_exception(failure);
                } catch (const net::HttpError& e) {
                    EXPECT_EQ(net::ServerError::fromHttpError(e).errorMessage(), QStringLiteral("username or password is wrong"));
                }
            }
            continue;
        }
        const auto response = runTask(std::move(task));
        const auto session = api::auth::signInSession(response);
        // The server must find the user by the phone as typed: the second case has a plus sign,
        // spaces, brackets and dashes.
        const demo::DemoUser* user = server->store().userByPhone(QString::fromLatin1(c.phone));
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(session.userId, user->id);
        EXPECT_FALSE(session.accessToken.isEmpty());
        EXPECT_NE(session.accessToken, session.refreshToken);
        EXPECT_GT(session.deviceId, 0);
        EXPECT_EQ(response.data->companyId, server->store().companyId);
        tokens.insert(session.accessToken);
    }
    // The set drops duplicates, so four accepted sign-ins leave four entries only if no two tokens
    // are equal.
    EXPECT_EQ(tokens.size(), 4);  // every sign-in its own token

    // A sign-in for another company id is refused even with a right password.
    api::auth::LoginRequest other;
    other.companyId = QStringLiteral("another-company");
    other.phone = QStringLiteral("998901112233");
    other.password = QStringLiteral("demo1234");
    EXPECT_EQ(statusOf(failureOf(auth.signIn(other))), 404);
}

// The number belongs to the device and not to the user: two different users sign in one after the
// other and get the same one.
TEST_F(DemoSignInTest, TheSameDeviceKeepsItsNumberAcrossSignIns) {
    const auto first = signIn(QStringLiteral("998901112233"), QStringLiteral("demo1234"));
    const auto second = signIn(QStringLiteral("998902223344"), QStringLiteral("kassa1234"));
    EXPECT_EQ(first.data->deviceId, second.data->deviceId);
}

TEST_F(DemoSignInTest, AuthorisedRoutesRefuseAMissingOrUnknownToken) {
    // No session at all: 401, and with nothing stored the client has nothing to refresh with.
    EXPECT_EQ(statusOf(failureOf(api().users->getUserSelf())), 401);
    // Now there is a refresh token to try, so the client answers the 401 with a refresh. The
    // server does not know that token either, and the caller still ends up with a 401.
    fx->credentials->access = QStringLiteral("at.made-up");
    fx->credentials->refresh = QStringLiteral("rt.made-up");
    EXPECT_EQ(statusOf(failureOf(api().users->getUserSelf())), 401);
    EXPECT_EQ(expiredGenerations, QList<int>({1}));  // the refused refresh ends the session
}

TEST_F(DemoSignInTest, AnExpiredAccessTokenIsRefreshedOnceAndTheCallRetried) {
    signInAsAdmin();
    const QString firstAccess = fx->credentials->access;
    const QString firstRefresh = fx->credentials->refresh;
    EXPECT_EQ(runTask(api().users->getUserSelf()).phoneNumber, QStringLiteral("998901112233"));

    // The token runs out by time: the server's clock moves past its lifetime.
    server->tokens().setClock([] { return QDateTime::currentDateTimeUtc().addSecs(16 * 60); });
    // The caller sees nothing of the refresh: the same call simply succeeds, and only the changed
    // credentials show that both tokens were replaced.
    EXPECT_EQ(runTask(api().users->getUserSelf()).phoneNumber, QStringLiteral("998901112233"));
    EXPECT_NE(fx->credentials->access, firstAccess);
    EXPECT_NE(fx->credentials->refresh, firstRefresh);
    EXPECT_TRUE(server->tokens().userOfAccess(firstAccess).isEmpty());

    // The flag of the inspection interface expires every token now; the refresh cures it again.
    demoCall("POST", QStringLiteral("/demo/tokens/expire"));
    EXPECT_EQ(runTask(api().shops->getShops(true, 1000)).shops->size(), 2);
    EXPECT_TRUE(expiredGenerations.isEmpty());

    // A spent refresh token is refused: the session ends with the 401.
    demoCall("POST", QStringLiteral("/demo/tokens/expire"));
    // The access token has to be expired first, otherwise the call would succeed without any
    // refresh. The token put back here was used up by the first refresh above, and a refresh token
    // works only once.
    fx->credentials->refresh = firstRefresh;
    EXPECT_EQ(statusOf(failureOf(api().users->getUserSelf())), 401);
    EXPECT_EQ(expiredGenerations, QList<int>({1}));
}

TEST_F(DemoSignInTest, EachUserHasTheirOwnPermissionTreeAndShops) {
    struct Case {
        const char* phone;
        const char* password;
        bool manualDiscount;
        bool orderDebt;
        bool sells;  // may ring up a sale and see the sales list
        int shops;
        // The sales history's and the order page's rights: some users hold them, some not.
        bool otherShops, reportPrint, orderDelete, orderDate, orderClient, paymentType;
    };
    // The expected rights mirror the seeded roles, so a change to a role in the seed has to be
    // repeated in this table.
    const Case cases[] = {
        {"998901112233", "demo1234", true, true, true, 2, true, true, true, true, true, true},
        {"998902223344", "kassa1234", false, true, true, 1, false, false, false, false, false, false},
        {"998903334455", "kassa5678", true, true, true, 1, false, true, false, false, true, true},
        {"998904445566", "sklad1234", false, false, false, 2, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        // Each sign-in replaces the session of the round before, so the calls below answer for the
        // user of this row.
        signIn(QString::fromLatin1(c.phone), QString::fromLatin1(c.password));
        const auto self = runTask(api().users->getUserSelf());
        ASSERT_TRUE(self.shops.has_value());
        EXPECT_EQ(self.shops->size(), c.shops);
        const auto tree = runTask(api().users->getUserPermissions(*self.id));
        QHash<QString, bool> active;
        // The checked permissions sit below one group node per section, as the screens read them.
        for (const auto& section : *tree.sections) {
            for (const auto& group : *section.permissions) {
                // A group node counts as active as soon as one of its children is; with no active
                // child, or no children at all, it must be inactive.
                bool anyChild = false;
                for (const auto& p : *group.children) {
                    active.insert(*p.slug, *p.isActive);
                    anyChild = anyChild || *p.isActive;
                }
                EXPECT_EQ(*group.isActive, anyChild) << group.slug->toStdString();
            }
        }
        // A slug that the tree lacks reads as false, so the rows that expect true are the ones
        // that also prove the slug is there.
        EXPECT_EQ(active.value(QStringLiteral("manual-discount")), c.manualDiscount);
        EXPECT_EQ(active.value(QStringLiteral("order-debt")), c.orderDebt);
        EXPECT_EQ(active.value(QStringLiteral("order-new")), c.sells);
        EXPECT_EQ(active.value(QStringLiteral("all-sales")), c.sells);
        EXPECT_EQ(active.value(QStringLiteral("orders-other-shops")), c.otherShops);
        EXPECT_EQ(active.value(QStringLiteral("report-print")), c.reportPrint);
        EXPECT_EQ(active.value(QStringLiteral("order-delete")), c.orderDelete);
        EXPECT_EQ(active.value(QStringLiteral("order-date")), c.orderDate);
        // Shares the orderDate column, because these users hold either both rights or neither.
        EXPECT_EQ(active.value(QStringLiteral("order-seller")), c.orderDate);
        EXPECT_EQ(active.value(QStringLiteral("order-client")), c.orderClient);
        EXPECT_EQ(active.value(QStringLiteral("payment-type")), c.paymentType);
        // Every role may open the customers list.
        EXPECT_TRUE(active.value(QStringLiteral("clients")));
        EXPECT_EQ(runTask(api().shops->getShops(true, 1000)).shops->size(), c.shops);
    }
    // Runs in the session of the last row, a user without sales rights, who still gets the list of
    // all four users.
    const auto all = runTask(api().users->getUsers(1000));
    EXPECT_EQ(all.users->size(), 4);
    for (const auto& u : *all.users) EXPECT_FALSE(u.password.has_value()) << "a password left the server";
}

TEST_F(DemoSignInTest, TheSameSeedGivesTheSameStoreAndValidBarcodes) {
    // The two numbers are the seed and the product count: a and b share a seed, c differs from
    // them in the seed alone.
    demo::DemoStore a({7, 120});
    demo::DemoStore b({7, 120});
    demo::DemoStore c({8, 120});
    ASSERT_EQ(a.products.size(), 120);
    QList<double> pricesA, pricesC;
    for (qsizetype i = 0; i < a.products.size(); ++i) {
        EXPECT_EQ(a.products[i], b.products[i]);
        const QString code = QString::fromStdString(a.products[i]["barcode"].get<std::string>());
        ASSERT_EQ(code.size(), 13);
        // The first twelve digits must lead back to the whole code, which proves that the
        // thirteenth is the right check digit.
        EXPECT_EQ(demo::ean13(code.left(12)), code);
        pricesA.push_back(a.products[i]["retail_price"].get<double>());
        pricesC.push_back(c.products[i]["retail_price"].get<double>());
    }
    // Compared as whole lists, since single prices may well coincide between two seeds.
    EXPECT_NE(pricesA, pricesC);
    EXPECT_EQ(a.customers, b.customers);
    // The mix the demo needs: weighed products with scale codes, a kit and marked products.
    int weighed = 0, marked = 0, kits = 0;
    // A weighed product counts only with a numeric scale code beside its flag, and a kit is known
    // by a non-empty list of set products. Exactly one kit is expected, but at least one of the
    // other two kinds.
    for (const auto& p : a.products) {
        weighed += p["is_scalable"].get<bool>() && p["scale_code"].is_number() ? 1 : 0;
        marked += p["is_marked"].get<bool>() ? 1 : 0;
        kits += p["set_products"].empty() ? 0 : 1;
    }
    EXPECT_GT(weighed, 0);
    EXPECT_GT(marked, 0);
    EXPECT_EQ(kits, 1);
    // A fixed example that does not depend on the seed: the digits in odd places add up to 20 and
    // those in even places to 23, 20 + 3 * 23 = 89, and 1 is missing to reach 90, so the check
    // digit is 1.
    EXPECT_EQ(demo::ean13(QStringLiteral("400638133393")), QStringLiteral("4006381333931"));
}

}  // namespace
}  // namespace tovix::test
