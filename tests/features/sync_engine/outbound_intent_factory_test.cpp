/*
 * Checks how an OutboundIntentFactory turns order, product, customer and import inputs into queued
 * operations, without a database or network. Each test fills an input, calls the factory and
 * compares the resulting keys, dependencies, history fields and flags. The clock is fixed and the
 * ids are counted, so times can be compared exactly and ids are predictable. Dependencies are
 * compared as ordered text lists, so a changed order fails just as a missing entry does.
 */
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"
#include "outbound_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

namespace Keys = OutboundDeduplicationKeys;
using K = OutboundOperationKind;

// Flattens the dependencies to their text form and keeps their order, so a failed comparison
// prints readable entries such as "entity:product:a".
QStringList depTexts(const OutboundOperation& op) {
    QStringList out;
    for (const auto& d : op.dependencies) out.push_back(d.text());
    return out;
}

// The sample id has outer spaces and a slash, so a builder that trimmed or escaped it would fail.
// Stored operations are looked up by these strings, so changing a prefix would stop new keys from
// matching old rows.
TEST(OutboundDeduplicationKeysTest, EachKindHasItsPrefixAndTheIdIsAppendedUnchanged) {
    struct Case {
        QString (*build)(const QString&);
        const char* key;
    } cases[] = {
        {&Keys::orderCreate, "order:create: a/b "},
        {&Keys::orderEdit, "order:edit: a/b "},
        {&Keys::orderDelete, "order:delete: a/b "},
        {&Keys::eposLogUpload, "epos:log: a/b "},
        {&Keys::customerCreate, "customer:create: a/b "},
        {&Keys::productCreate, "product:create: a/b "},
        {&Keys::productImportAccept, "product-import:accept: a/b "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.build(QStringLiteral(" a/b ")), QString::fromLatin1(c.key));
    // A null id yields the bare prefix, so the builders don't reject a missing id, and two such
    // operations of one kind would share a key.
    EXPECT_EQ(Keys::orderCreate(QString()), "order:create:");
}

class OutboundIntentFactoryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture per test, so the id sequence restarts at "op-1" each time.
    OutboundIntentFactory factory{[] { return fixedNow(); }, countedIds()};
};

TEST_F(OutboundIntentFactoryTest, AFiscalisedCreateWaitsForProductsCustomerParentAndItsLogInThatOrder) {
    OrderCreateInput in;
    in.companyId = "co-1";
    in.deviceId = "dev-1";
    in.fiscalised = true;
    in.historyRootId = "root";
    in.unconfirmedCustomerId = QString("cust");
    // "a" is repeated on purpose: the dependencies must name it once, at its first position.
    in.unconfirmedProductIds = {"a", "b", "a"};
    in.orderId = "o1";
    in.sequence = 2;
    in.shopId = QString("shop-1");
    in.skipOfd = false;
    in.sourceRevision = 7;
    in.userId = QString("user-1");
    in.parentOperationId = QString("parent-op");
    const auto intents = factory.orderCreate(in);

    ASSERT_TRUE(intents.eposLog);
    const auto& log = *intents.eposLog;
    EXPECT_EQ(log.deduplicationKey, "epos:log:o1");
    EXPECT_EQ(log.kind, K::eposLogUpload);
    EXPECT_TRUE(log.dependencies.isEmpty());
    EXPECT_EQ(log.historyRootId, "root");
    EXPECT_EQ(log.sequence, 2);
    EXPECT_EQ(log.sourceRevision, 7);
    // The input said false, yet the log leaves the flag unset; the create carries the explicit
    // false. Unset and false are distinct states here.
    EXPECT_FALSE(log.flags.skipOfd.has_value());

    const auto& create = intents.create;
    EXPECT_EQ(create.deduplicationKey, "order:create:o1");
    // The input a, b, a becomes two product entries, then the customer, the parent operation and
    // the log. The log's id is read from the result, so this check doesn't depend on which of the
    // two operations drew its id first.
    EXPECT_EQ(depTexts(create), (QStringList{"entity:product:a", "entity:product:b", "entity:customer:cust", "operation:parent-op",
                                             "operation:" + log.operationId}));
    EXPECT_EQ(create.flags.skipOfd, false);
    EXPECT_EQ(create.status, OutboundOperationStatus::pending);
    EXPECT_EQ(create.attemptCount, 0);
    EXPECT_EQ(create.createdAtUtc, fixedNow());
    EXPECT_EQ(create.updatedAtUtc, log.createdAtUtc);
    EXPECT_NE(create.operationId, log.operationId);

    const auto all = intents.all();
    // The log comes ahead of the create that depends on it.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].kind, K::eposLogUpload);
    EXPECT_EQ(all[1].kind, K::orderCreate);
}

TEST_F(OutboundIntentFactoryTest, AnUnfiscalisedCreateIsAloneAndSkipsTheFiscalCheck) {
    OrderCreateInput in;
    in.orderId = "o2";
    // `fiscalised` is left at its default, which gives no log operation and so nothing for the
    // create to wait on.
    in.skipOfd = true;
    const auto intents = factory.orderCreate(in);
    EXPECT_FALSE(intents.eposLog);
    EXPECT_EQ(intents.all().size(), 1);
    EXPECT_TRUE(intents.create.dependencies.isEmpty());
    EXPECT_EQ(intents.create.flags.skipOfd, true);
}

TEST_F(OutboundIntentFactoryTest, MutationsRootAtTheirOrderAndWaitForTheCreateFirst) {
    OrderMutationInput edit;
    edit.kind = K::orderEdit;
    edit.orderId = "o3";
    edit.createOperationId = QString("create-op");
    edit.entityDependencies = {OutboundDependency::entity(OutboundEntityType::product, "p")};
    const auto e = factory.orderMutation(edit);
    EXPECT_EQ(e.deduplicationKey, "order:edit:o3");
    // With no root given, the order becomes its own history root, and the sequence stays 0.
    EXPECT_EQ(e.historyRootId, "o3");
    EXPECT_EQ(e.sequence, 0);
    // The create operation precedes the entity dependencies here, whereas orderCreate lists
    // products and customer ahead of operations.
    EXPECT_EQ(depTexts(e), (QStringList{"operation:create-op", "entity:product:p"}));

    OrderMutationInput del;
    del.kind = K::orderDelete;
    del.orderId = "o3";
    del.historyRootId = QString("root");
    del.sequence = 3;
    const auto d = factory.orderMutation(del);
    EXPECT_EQ(d.deduplicationKey, "order:delete:o3");
    // An explicit root and sequence replace the fallbacks seen in the edit above.
    EXPECT_EQ(d.historyRootId, "root");
    EXPECT_EQ(d.sequence, 3);
    EXPECT_TRUE(d.dependencies.isEmpty());
}

TEST_F(OutboundIntentFactoryTest, EntityCreatesAndTheReceiptAcceptStartClean) {
    const auto p = factory.productCreate("co-1", "dev-1", "p1", QString("shop-1"), "user-1");
    EXPECT_EQ(p.deduplicationKey, "product:create:p1");
    EXPECT_FALSE(p.historyRootId);
    EXPECT_EQ(p.sourceRevision, 0);
    EXPECT_TRUE(p.dependencies.isEmpty());
    EXPECT_EQ(p.shopId, "shop-1");
    EXPECT_EQ(p.deviceId, "dev-1");

    const auto c = factory.customerCreate("co-1", "c1", "dev-1", std::nullopt, "user-1");
    EXPECT_EQ(c.deduplicationKey, "customer:create:c1");
    EXPECT_FALSE(c.shopId);

    // The repeated "x" is dropped as in orderCreate, and the document's revision 4 is carried over
    // as the source revision.
    const auto a = factory.productImportAccept("co-1", "dev-1", "doc", {"x", "y", "x"}, "shop-1", 4, "user-1");
    EXPECT_EQ(a.deduplicationKey, "product-import:accept:doc");
    EXPECT_EQ(a.sourceRevision, 4);
    EXPECT_EQ(depTexts(a), (QStringList{"entity:product:x", "entity:product:y"}));
    // Without products the accept has nothing to wait for; the document itself adds no dependency.
    EXPECT_TRUE(factory.productImportAccept("co-1", "dev-1", "doc2", {}, "shop-1", 0, "u").dependencies.isEmpty());
    EXPECT_NE(p.operationId, c.operationId);
    // One factory made both, so the ids differ while the fixed clock gives equal times.
    EXPECT_EQ(p.createdAtUtc, c.createdAtUtc);
}

}  // namespace
}  // namespace tovix::test
