/*
 * Runs the currency-settings DAO and the payment-type DAO against a fresh database per test,
 * through their tasks and streams, and uses raw SQL to look at stored columns or to make a write
 * fail. The builders ahead of the tests turn a null code or id into an absent value, so a test
 * spells out only the fields it is about. Both DAOs are held to the same questions: which
 * duplicate survives a write, in what order reads return rows, what watchers receive, and whether
 * a refused replace returns false and leaves the former rows.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"

namespace tovix::test {
namespace {

// A null side stays nullopt instead of becoming an empty text. That matters for duplicates: a rate
// with an absent currency is not merged with another one like it.
CurrencyRateSnapshot rate(const char* from, const char* to, double r) {
    CurrencyRateSnapshot out{std::nullopt, std::nullopt, r};
    if (from) out.sourceCurrency = QString::fromUtf8(from);
    if (to) out.targetCurrency = QString::fromUtf8(to);
    return out;
}

// The type is the only difference between supply("USD") and supply("USD", "dup"), so a read shows
// which of the two was kept.
SupplyCurrencySnapshot supply(const char* code, const char* type = "supply") {
    SupplyCurrencySnapshot out{QString::fromUtf8(type), std::nullopt};
    if (code) out.code = QString::fromUtf8(code);
    return out;
}

// A null retail leaves the whole retail currency absent, which is not the same input as a present
// RetailCurrencySnapshot with no values in it; the first test writes both.
CompanyCurrencySnapshot settings(std::optional<QString> company, const char* retail = "UZS") {
    CompanyCurrencySnapshot s;
    s.companyId = std::move(company);
    if (retail) s.retailCurrency = RetailCurrencySnapshot{"retail", QString::fromUtf8(retail), 0};
    return s;
}

class CurrencyPaymentTypeTest : public CompanyStoreTest {
protected:
    CompanyCurrencyDao& currency() { return db->companyCurrencyDao(); }
    CompanyPaymentTypeDao& paymentTypes() { return db->companyPaymentTypeDao(); }
};

// Rates are unique per source and target pair, supply currencies per code, and the first entry
// wins. Of the five rates four return: USD to UZS at 1 is dropped because 12500 came before it,
// while the two rates without a source, 2 and 3, both stay.
TEST_F(CurrencyPaymentTypeTest, CurrencySettingsRoundTripWithFirstRatePerPairAndFirstSupplyPerCode) {
    EXPECT_EQ(runTask(currency().find()), std::nullopt);
    EXPECT_EQ(runTask(currency().count()), 0);
    auto a = settings(QString("A"));
    a.currencyRates = {rate("USD", "UZS", 12500), rate("USD", "UZS", 1), rate(nullptr, "UZS", 2), rate(nullptr, "UZS", 3),
                       rate("EUR", "UZS", 13000)};
    a.supplyCurrencies = {supply("USD"), supply("USD", "dup"), supply(nullptr), supply(nullptr), supply("EUR")};
    EXPECT_TRUE(runTask(currency().replace(a)));
    // Only the two lists are trimmed in the copy, so every other field has to come back exactly as
    // written.
    auto expected = a;
    expected.currencyRates = {rate("USD", "UZS", 12500), rate(nullptr, "UZS", 2), rate(nullptr, "UZS", 3), rate("EUR", "UZS", 13000)};
    expected.supplyCurrencies = {supply("USD"), supply(nullptr), supply(nullptr), supply("EUR")};
    EXPECT_EQ(runTask(currency().find()), expected);

    // No company id is stored under the empty text; no retail currency reads back absent.
    EXPECT_TRUE(runTask(currency().replace(settings(std::nullopt, nullptr))));
    // quote() tells an empty text from a NULL: the first prints as two single quotes, the second
    // as NULL.
    EXPECT_EQ(rows("SELECT quote(company_id), quote(retail_currency_code) FROM company_currencies"),
              std::vector<std::string>{"''|NULL"});
    // The empty company id is turned back into nullopt on reading, so the snapshot survives the
    // round trip.
    EXPECT_EQ(runTask(currency().find()), settings(std::nullopt, nullptr));
    // A retail currency that is present but holds no values reads back as absent; the difference
    // between the two does not survive storage.
    auto allNull = settings(QString("B"), nullptr);
    allNull.retailCurrency = RetailCurrencySnapshot{};
    EXPECT_TRUE(runTask(currency().replace(allNull)));
    EXPECT_EQ(runTask(currency().find())->retailCurrency, std::nullopt);
}

TEST_F(CurrencyPaymentTypeTest, PutAllKeepsOtherCompaniesAndUpdatesInPlaceWhileReplaceLeavesOne) {
    runTask(currency().putAll({settings(QString("A")), settings(QString("A"), "USD")}));
    EXPECT_EQ(runTask(currency().find())->retailCurrency->code, QString("UZS")) << "the first snapshot of a company wins";
    // An empty list deletes nothing here, whereas replace leaves exactly one company's settings.
    runTask(currency().putAll({}));
    EXPECT_EQ(runTask(currency().count()), 1);

    auto b = settings(QString("B"), "KZT");
    b.currencyRates = {rate("USD", "KZT", 500)};
    runTask(currency().putAll({b}));
    EXPECT_EQ(runTask(currency().count()), 2);
    EXPECT_EQ(runTask(currency().find())->companyId, QString("A")) << "readers see the settings stored first";

    // With A and B both stored, find() returning a2 shows that the update kept A's place; had A
    // moved behind B, B would be returned. EUR now precedes USD, so the rates must follow the new
    // list.
    auto a2 = settings(QString("A"), "RUB");
    a2.currencyRates = {rate("EUR", "RUB", 100), rate("USD", "RUB", 90)};
    runTask(currency().putAll({a2}));
    EXPECT_EQ(runTask(currency().find()), a2) << "updated in place, still first, rates in their new order";

    // B is already stored, so this replace has to remove A as well as write B.
    EXPECT_TRUE(runTask(currency().replace(b)));
    EXPECT_EQ(runTask(currency().count()), 1);
    EXPECT_EQ(runTask(currency().find()), b);
    runTask(currency().clear());
    EXPECT_EQ(runTask(currency().find()), std::nullopt);
    // The settings just cleared had one rate, so the child table is counted directly to show that
    // no rate row is left behind.
    EXPECT_EQ(rows("SELECT count(*) FROM company_currency_rates"), std::vector<std::string>{"0"});
}

TEST_F(CurrencyPaymentTypeTest, CurrencyWatchIsSilentUntilStoredAndAFailedReplaceKeepsTheOldSettings) {
    LogCapture log;
    Recorder<CompanyCurrencySnapshot> watch(currency().watch());
    // The pause gives a wrong early delivery time to arrive; checking the list at once would prove
    // little.
    pumpEvents(30ms);
    EXPECT_TRUE(watch.values.isEmpty());
    runTask(currency().replace(settings(QString("A"))));
    ASSERT_TRUE(watch.waitFor(1));
    EXPECT_EQ(watch.values[0].companyId, QString("A"));

    // The trigger refuses supply-currency rows only, and the snapshot below carries one. A can
    // still be read afterwards, so nothing of the failed replace stays, and the caller gets false
    // and a log entry instead of an exception.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON company_supply_currencies BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto bad = settings(QString("B"));
    bad.supplyCurrencies = {supply("USD")};
    EXPECT_FALSE(runTask(currency().replace(bad)));
    EXPECT_TRUE(log.contains("replace currency error"));
    EXPECT_EQ(runTask(currency().find())->companyId, QString("A"));
}

CompanyPaymentTypeSnapshot type(const char* id, std::optional<qint64> sequence, const char* name = "Cash") {
    CompanyPaymentTypeSnapshot t;
    if (id) t.id = QString::fromUtf8(id);
    t.sequence = sequence;
    t.name = QString::fromUtf8(name);
    t.paymentType = PaymentTypeSnapshot{"base", "Base"};
    return t;
}

QStringList typeIds(const QList<CompanyPaymentTypeSnapshot>& types) {
    QStringList out;
    for (const auto& t : types) out << t.id.value_or("-");
    return out;
}

// Eight entries go in and five are stored: the null id, the empty id and the second "a" are
// dropped. The unnumbered n1 and n2 lead, then "a" with 0, then "c" before "b", because both have
// sequence 1 and "c" was stored first.
TEST_F(CurrencyPaymentTypeTest, PaymentTypesReadBySequenceWithUnnumberedFirstThenStoredOrder) {
    EXPECT_TRUE(runTask(paymentTypes().replaceAll({type("c", 1), type("a", 0), type("n1", std::nullopt), type("b", 1),
                                                   type("n2", std::nullopt), type(nullptr, 0), type("", 0), type("a", 5)})));
    EXPECT_EQ(typeIds(runTask(paymentTypes().getAll())), (QStringList{"n1", "n2", "a", "c", "b"}));
    EXPECT_EQ(runTask(paymentTypes().count()), 5);

    // An upsert keeps the row's place among equal sequences and overwrites every column.
    auto c = type("c", 1, "Card");
    // Removing the payment type checks that an absent value overwrites the stored one instead of
    // leaving "Base" in place.
    c.paymentType.reset();
    runTask(paymentTypes().putAll({c}));
    const auto all = runTask(paymentTypes().getAll());
    EXPECT_EQ(typeIds(all), (QStringList{"n1", "n2", "a", "c", "b"}));
    EXPECT_EQ(all[3], c);

    // A payment type is kept when either of its parts has a value and reads back absent when both
    // are null. Sequence 9 sorts these two rows behind the five stored ones, at indexes 5 and 6.
    auto onlyName = type("d", 9);
    onlyName.paymentType = PaymentTypeSnapshot{std::nullopt, "Base"};
    auto bothNull = type("e", 9);
    bothNull.paymentType = PaymentTypeSnapshot{};
    runTask(paymentTypes().putAll({onlyName, bothNull}));
    const auto more = runTask(paymentTypes().getAll());
    EXPECT_EQ(more[5].paymentType, (PaymentTypeSnapshot{std::nullopt, "Base"}));
    EXPECT_EQ(more[6].paymentType, std::nullopt);

    // A list whose only entry has no id acts like an empty list: the call succeeds and the table
    // ends up empty.
    EXPECT_TRUE(runTask(paymentTypes().replaceAll({type(nullptr, 1)})));
    EXPECT_EQ(runTask(paymentTypes().count()), 0);
}

TEST_F(CurrencyPaymentTypeTest, PaymentTypeWatchAndFailedReplace) {
    LogCapture log;
    // This watch delivers the empty list at once, unlike the currency watch, which stays silent
    // until something is stored.
    Recorder<QList<CompanyPaymentTypeSnapshot>> watch(paymentTypes().watchAll());
    ASSERT_TRUE(watch.waitFor(1));
    runTask(paymentTypes().replaceAll({type("a", 0)}));
    // Each delivery is awaited before the next write, so that every write can be matched to its
    // own entry in the recorder.
    ASSERT_TRUE(watch.waitFor(2));
    runTask(paymentTypes().putAll({type("a", 0)}));
    ASSERT_TRUE(watch.waitFor(3));
    EXPECT_EQ(watch.values[1], watch.values[2]) << "equal lists are delivered";

    exec("CREATE TRIGGER refuse BEFORE INSERT ON company_payment_types BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(runTask(paymentTypes().replaceAll({type("z", 0)})));
    EXPECT_TRUE(log.contains("replace paymentTypes error"));
    EXPECT_EQ(typeIds(runTask(paymentTypes().getAll())), QStringList{"a"});
    runTask(paymentTypes().clear());
    EXPECT_EQ(runTask(paymentTypes().count()), 0);
}

}  // namespace
}  // namespace tovix::test
