// Each shop's payment-service settings against the demo server: one read shared by concurrent
// readers, a failed read that clears only its own cache entry, the save's request body, and
// switching every configured shop off.

#include "tovix_pay_fixture.h"

namespace tovix::test {
namespace {

using payment::TovixPayShopConfigEntity;
using payment::TovixPayShopStatus;

class TovixPayOnboardingTest : public TovixPayDemoTest {
protected:
    // Indexing adds an empty entry for a shop that has none, so a test that a shop was not sent
    // must ask contains() instead.
    const Json& saved(int shop) { return server->store().payServiceShops[shopId(shop)]; }
};

// Both pointers are taken by value so that the coroutine owns them: a reader left suspended
// outlives the temporaries of the call that started it.
QCoro::Task<void> readInto(std::shared_ptr<payment::TovixPayOnboardingRepository> repo, std::shared_ptr<QList<TovixPayShopConfigEntity>> out) {
    auto reading = repo->getTovixPayShops();
    *out = co_await std::move(reading);
}

TEST_F(TovixPayOnboardingTest, ConcurrentReadersShareOneRequestUntilTheCacheIsDropped) {
    // Requests are counted as a difference, so whatever was sent before this point does not
    // matter.
    const int before = server->requestCount();
    auto a = std::make_shared<QList<TovixPayShopConfigEntity>>();
    auto b = std::make_shared<QList<TovixPayShopConfigEntity>>();
    // A QCoro task starts running when it is called, so this read is already under way when the
    // second reader arrives. The second is then run to its end before the first is awaited.
    auto first = readInto(onboarding, a);
    runTask(readInto(onboarding, b));
    runTask(std::move(first));
    EXPECT_EQ(server->requestCount() - before, 1);
    ASSERT_EQ(a->size(), 2);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->at(0).status, TovixPayShopStatus::active) << "the demo's first shop is connected";
    EXPECT_TRUE(a->at(0).hasMulticard());
    EXPECT_TRUE(a->at(0).isConnected());
    EXPECT_EQ(a->at(1).status, TovixPayShopStatus::inactive);
    EXPECT_FALSE(a->at(1).isConfigured());

    runTask(onboarding->getTovixPayShops());
    EXPECT_EQ(server->requestCount() - before, 1) << "a later reader is served from the cache";
    onboarding->dropCache();
    runTask(onboarding->getTovixPayShops());
    EXPECT_EQ(server->requestCount() - before, 2);
}

TEST_F(TovixPayOnboardingTest, AFailedReadLeavesNoCacheButDoesNotDropANewerOne) {
    // The 1 limits the fault to a single request, which is why the very next read succeeds.
    server->faults().addFailure({QStringLiteral("/api/v1/tovix-pay/onboarding"), QStringLiteral("GET"), 503, 1, {}});
    EXPECT_ANY_THROW(runTask(onboarding->getTovixPayShops()));
    EXPECT_EQ(runTask(onboarding->getTovixPayShops()).size(), 2) << "the next reader tries again";

    // A read that fails after the cache was dropped and refilled leaves the newer read alone.
    onboarding->dropCache();
    // Both faults are used up by the first request to arrive, the one that is meant to fail. The
    // delay holds its 503 back long enough for the newer read to finish and be cached first.
    server->faults().addDelay({QStringLiteral("/api/v1/tovix-pay/onboarding"), std::chrono::milliseconds(300), 1});
    server->faults().addFailure({QStringLiteral("/api/v1/tovix-pay/onboarding"), QStringLiteral("GET"), 503, 1, {}});
    const int before = server->requestCount();
    auto failing = onboarding->getTovixPayShops();
    // Without this drop the next reader would share the read in flight and fail with it.
    onboarding->dropCache();
    const auto fresh = runTask(onboarding->getTovixPayShops());
    EXPECT_ANY_THROW(runTask(std::move(failing)));
    EXPECT_EQ(fresh.size(), 2);
    // Served from the cache, so the count stays at 2. Had the late failure cleared the newer
    // entry, this read would send a third request.
    runTask(onboarding->getTovixPayShops());
    EXPECT_EQ(server->requestCount() - before, 2) << "the failed read and the newer one; the newer stayed cached";
}

TEST_F(TovixPayOnboardingTest, ASaveSendsTrimmedValuesAndLeavesBlankOnesOut) {
    TovixPayShopConfigEntity c;
    c.shopId = shopId(1);
    // Spaces alone count as blank once trimmed, so this field must be missing from the body, just
    // like the package code that is never set.
    c.multicardStoreId = QStringLiteral("   ");
    c.paymegoCashboxId = QStringLiteral(" 123 ");
    c.paymegoSecret = QStringLiteral(" s3cr3t-key-value ");
    c.defaultIkpu = QStringLiteral(" 10101001001000000 ");
    c.status = TovixPayShopStatus::active;
    // Fills the cache before the save; otherwise the read after it would see the new values even
    // if the save had dropped nothing.
    runTask(onboarding->getTovixPayShops());
    runTask(onboarding->saveTovixPayOnboarding({c}));
    const Json& s = saved(1);
    EXPECT_EQ(s["status"], "active");
    EXPECT_EQ(s["paymego_cashbox_id"], "123");
    EXPECT_EQ(s["paymego_secret"], "s3cr3t-key-value");
    EXPECT_EQ(s["default_ikpu"], "10101001001000000");
    EXPECT_FALSE(s.contains("multicard_store_id")) << "a blank id is left out of the request";
    EXPECT_FALSE(s.contains("default_package_code"));
    const auto after = runTask(onboarding->getTovixPayShops());
    EXPECT_TRUE(after[1].hasPayme()) << "the save dropped the cache";
    // Looks for the start of the secret, because a masked form may still end in its last
    // characters, as maskSecret's does.
    EXPECT_FALSE(toText(after[1]).contains(QStringLiteral("s3cr3t"))) << "the text form never shows the secret";
}

TEST_F(TovixPayOnboardingTest, SwitchingOffSendsOnlyTheConfiguredShops) {
    runTask(onboarding->deactivateConfiguredShops());
    EXPECT_EQ(saved(0)["status"], "inactive");
    EXPECT_EQ(saved(0)["multicard_store_id"], "5d3c1f0a-7b2e-4c6d-9a8f-1e2d3c4b5a69") << "the ids stay";
    // Asks the store directly, since saved(1) would itself create the entry.
    EXPECT_FALSE(server->store().payServiceShops.contains(shopId(1))) << "an unconfigured shop is not sent";

    // Nothing configured: nothing sent.
    server->store().payServiceShops.clear();
    // The store was emptied behind the repository's back, so the one request counted is the read
    // that finds no configured shop; a save would make it two.
    const int before = server->requestCount();
    runTask(onboarding->deactivateConfiguredShops());
    EXPECT_EQ(server->requestCount() - before, 1) << "the fresh read only";
}

// The mask is eight stars whatever the length, so it does not give the length away. Five
// characters show no tail, twelve show the last two and twenty-six the last four. Outer spaces are
// trimmed first, or the last case would end in "xyz " rather than "wxyz". An empty secret stays
// empty, which keeps "not set" distinct from "hidden".
TEST(TovixPaySecrets, TheSecretIsMaskedWholeAndShortOnesShowNothing) {
    EXPECT_EQ(payment::maskSecret(QString()), QString());
    EXPECT_EQ(payment::maskSecret(QStringLiteral("short")), QStringLiteral("********"));
    EXPECT_EQ(payment::maskSecret(QStringLiteral("abcdefghijkl")), QStringLiteral("********kl"));
    EXPECT_EQ(payment::maskSecret(QStringLiteral(" abcdefghijklmnopqrstuvwxyz ")), QStringLiteral("********wxyz"));
}

}  // namespace
}  // namespace tovix::test
