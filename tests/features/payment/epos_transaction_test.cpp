// The fiscal transaction: lines in tiyin and thousandths, the credit share with VAT, settling
// the received amounts within the rounding gap, the fiscal code check, and the exact body sent
// to a fiscal service on a loopback port with its reading of the answer.

#include "features/payment/data/make_payment_repositories.h"
#include "features/payment/domain/epos_transaction_builder.h"
#include "payment_fakes.h"

#include "core/localization/translator.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/error/error_model.h"
#include "core/network/net_fixtures.h"

#include "coro_test.h"
#include "fake_http_server.h"

#include <gtest/gtest.h>

namespace tovix::payment::test {
namespace {

using tovix::test::runTask;

// Price and discount are amounts of the whole line in tiyin, so price minus discount is the net
// amount that the share and the settling work with.
net::ItemDto item(qint64 price, qint64 discount, qint64 vatPercent = 0) {
    net::ItemDto i;
    i.price = price;
    i.discount = discount;
    i.vatPercent = vatPercent;
    return i;
}

// Puts the whole distribution into one string, so a tiyin that lands on the wrong line is visible
// at once.
QString sharesOf(const QList<net::ItemDto>& items) {
    QStringList out;
    for (const auto& i : items) out << QStringLiteral("%1/%2").arg(i.other).arg(i.vat);
    return out.join(QLatin1Char(' '));
}

TEST(EposDebtShare, SpreadsTheCreditByNetAmountAndFillsTheVat) {
    struct Case {
        const char* name;
        QList<net::ItemDto> items;
        qint64 credit;
        const char* expected;  // other/vat per line
    };
    // VAT is contained in the net amount: 300 - 34 = 266, and 266 * 12 / 112 = 28.5 is cut to 28.
    // A credit of 100 over three equal lines gives 33 each, and the tiyin left over goes to the
    // first. A line takes no more credit than its net amount, so 10000 ends as 300 and 150. A zero
    // total must not become a divisor.
    const Case cases[] = {
        {"no credit, rate 12", {item(300, 34, 12)}, 0, "0/28"},
        {"remainder to the first line", {item(300, 0), item(300, 0), item(300, 0)}, 100, "34/0 33/0 33/0"},
        {"credit above the lines' total", {item(300, 0), item(200, 50)}, 10000, "300/0 150/0"},
        {"a negative credit counts as none", {item(112, 0, 12)}, -5, "0/12"},
        {"the no-VAT rate 99 contains no VAT", {item(10000, 0, 99)}, 0, "0/0"},
        {"no lines' total", {item(0, 0)}, 100, "0/0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharesOf(withEposDebtShare(c.items, c.credit)), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(EposSettling, AbsorbsOnlyTheRoundingGapCashFirst) {
    struct Case {
        const char* name;
        qint64 due, card, cash, precision;
        qint64 expectedCard, expectedCash;
    };
    // The gap is due minus card plus cash. At precision 0 a gap of 50 is absorbed and one of 200
    // is not. In the case where cash runs out, 9990 + 10 exceeds 9950 by 50: cash gives its 10 and
    // the card the other 40.
    const Case cases[] = {
        {"received less, cash takes it", 10050, 0, 10000, 0, 0, 10050},
        {"received more, cash gives it", 9950, 5000, 5000, 0, 5000, 4950},
        {"beyond the gap nothing changes", 10200, 0, 10000, 0, 0, 10000},
        {"only card: card takes it", 10050, 10000, 0, 0, 10050, 0},
        {"more than cash holds comes off the card", 9950, 9990, 10, 0, 9950, 0},
        {"precision 2 allows one tiyin", 10001, 0, 10000, 2, 0, 10001},
        {"precision 2 refuses two", 10002, 0, 10000, 2, 0, 10000},
    };
    for (const auto& c : cases) {
        // Card comes before cash both in the arguments and in the result. They have the same type,
        // so a swap would compile.
        const auto [card, cash] = eposReceivedSettledToItemsCashFirst({item(c.due, 0)}, c.card, c.cash, roundingGapLimitTiyin(c.precision));
        EXPECT_EQ(card, c.expectedCard) << c.name;
        EXPECT_EQ(cash, c.expectedCash) << c.name;
    }
    // The limit is one tiyin less than the smallest step of the precision: 100 - 1 = 99, then 10 -
    // 1 = 9. From precision 2 on that would be zero, so the limit stays at 1.
    EXPECT_EQ(roundingGapLimitTiyin(0), 99);
    EXPECT_EQ(roundingGapLimitTiyin(1), 9);
    EXPECT_EQ(roundingGapLimitTiyin(2), 1);
    EXPECT_EQ(roundingGapLimitTiyin(5), 1);
}

// Takes the unit price and the line's total after discount in whole currency units; the discount
// is not passed but follows from price * quantity - total. Without codes markingCodes stays unset,
// which makes the line an unmarked one.
sale::SaleOrderItemEntity saleLine(const char* barcode, double price, double quantity, double total, QList<CustomFieldEntity> fields = {},
                                   QList<QString> codes = {}) {
    sale::SaleOrderItemEntity line;
    line.price = price;
    line.measurementValue = quantity;
    line.totalPrice = total;
    sale::SaleProductEntity product;
    product.barcode = QString::fromLatin1(barcode);
    product.name = QStringLiteral("P ") + QString::fromLatin1(barcode);
    product.customFields = fields;
    line.product = product;
    if (!codes.isEmpty()) line.markingCodes = codes;
    return line;
}

CustomFieldEntity field(const char* name, const char* value) {
    return CustomFieldEntity{{}, QString::fromLatin1(name), {}, QString::fromLatin1(value)};
}

TEST(EposLines, MarkedLinesComeFirstOnePerCodeAtTheUnitPrice) {
    const auto plain = saleLine("111", 1000, 2.5, 2250, {field("CLASS_CODE", "C1"), field("PACKAGE_CODE_OFD", "P1")});
    const auto marked = saleLine("222", 500, 3, 1350, {field("PACKAGE_CODE_OFD", "P2")}, {"M1", "M2", "M3"});
    // The marked line is passed second but comes out first, split into three items. Its discount
    // is 500 * 3 - 1350 = 150, so each code carries 50, or 5000 tiyin, and an amount of 1000
    // thousandths, one piece.
    const auto items = eposSaleItems({plain, marked}, 12);
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].label, QStringLiteral("M%1").arg(i + 1));
        EXPECT_EQ(items[i].amount, 1000);
        EXPECT_EQ(items[i].price, 50000);
        EXPECT_EQ(items[i].discount, 5000);
        EXPECT_EQ(items[i].packageCode, QStringLiteral("P2"));
        EXPECT_FALSE(items[i].classCode);
    }
    // An unmarked line stays whole: 1000 * 2.5 = 2500 gives 250000 tiyin, and 2500 - 2250 = 250
    // gives the discount of 25000.
    EXPECT_EQ(items[3].price, 250000);
    EXPECT_EQ(items[3].discount, 25000);
    EXPECT_EQ(items[3].amount, 2500);
    EXPECT_EQ(items[3].vatPercent, 12);
    EXPECT_EQ(items[3].classCode, QStringLiteral("C1"));
    EXPECT_FALSE(items[3].label);

    auto returned = plain;
    // A refund counts the returned quantity, not the 2.5 sold: 1 * 1000 gives 100000 tiyin, and
    // the 100 missing from the total of 900 gives the discount of 10000.
    returned.returnedMeasurementValue = 1;
    returned.totalPrice = 900;
    const auto refund = eposRefundItems({returned}, 0);
    ASSERT_EQ(refund.size(), 1);
    EXPECT_EQ(refund[0].amount, 1000);
    EXPECT_EQ(refund[0].price, 100000);
    EXPECT_EQ(refund[0].discount, 10000);
}

TEST(EposLines, TheFiscalCodeCheckNamesTheBarcodesWithoutEitherCode) {
    EXPECT_FALSE(fiscalCodesError({saleLine("1", 1, 1, 1, {field("PACKAGE_CODE_OFD", "P")})}));
    // An empty class code counts as none, so barcodes 1 and 3 are reported; 2 passes because one
    // of the two codes is enough.
    const auto error = fiscalCodesError({saleLine("1", 1, 1, 1, {field("CLASS_CODE", "")}), saleLine("2", 1, 1, 1, {field("CLASS_CODE", "C")}),
                                         saleLine("3", 1, 1, 1)});
    ASSERT_TRUE(error);
    // If the translation comes back as its bare key, it has no place for the barcodes, so the key
    // is accepted too.
    EXPECT_TRUE(error->contains(QStringLiteral("1, 3")) || *error == QStringLiteral("MAKE_PAYMENT_MISSING_IKPU")) << error->toStdString();
}

TEST(EposLines, TheRefundedReceiptsTimeIsReadAsUtcWhenItHasAT) {
    EposInfoEntity sold;
    sold.terminalId = QStringLiteral("T");
    sold.dateTime = QStringLiteral("2026-03-01T07:05:09Z");
    // Just the format changes; the clock time is not moved to the local zone.
    EXPECT_EQ(refundInfoOf(sold)->dateTime, QStringLiteral("2026-03-01 07:05:09"));
    sold.dateTime = QStringLiteral("2026-03-01 07:05:09");
    EXPECT_EQ(refundInfoOf(sold)->dateTime, QStringLiteral("2026-03-01 07:05:09"));
    // The capital T sends this text to the parser, which cannot read it. The time is then dropped,
    // but the terminal id is kept.
    sold.dateTime = QStringLiteral("soonTish");
    EXPECT_FALSE(refundInfoOf(sold)->dateTime);
    EXPECT_EQ(refundInfoOf(sold)->terminalId, QStringLiteral("T"));
}

class FiscalServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // The server must be running first, since its base URL goes into the client. The
        // repository's other dependencies are null because these tests go through sendTransaction
        // alone.
        fx = std::make_unique<tovix::test::NetFixture>(tovix::test::hostsFor(server.baseUrl()));
        epos = std::make_shared<net::EposTransactionsApiClient>(fx->factory->createEpos(), *fx->urls);
        repository = std::make_shared<MakePaymentRepositoryImpl>(nullptr, epos, nullptr, nullptr, nullptr);
    }
    net::EposTransactionRequest sale() const {
        EposTransactionInput input;
        input.orderId = QStringLiteral("o1");
        input.orderNumber = QStringLiteral("1000000002");
        input.method = QStringLiteral("sale");
        input.companyName = QStringLiteral("Demo");
        input.staffName = QStringLiteral("Ann Lee");
        input.lines = {saleLine("4780001", 1000, 2, 1900, {field("CLASS_CODE", "10902")})};
        input.vatRate = 12;
        PaymentSelection payments;
        auto c = cash();
        // Cash of 1500 with 100 given back leaves 1400 received. Together with the debt of 500
        // that matches the line's total of 1900.
        c.returnedAmount = 100;
        payments.put(c, 1500);
        payments.put(debtEntry(500), 500);
        input.payments = payments;
        return buildEposTransaction(input);
    }
    // Members are destroyed in reverse order, so the server declared first outlives the client
    // that talks to it.
    tovix::test::FakeHttpServer server;
    std::unique_ptr<tovix::test::NetFixture> fx;
    std::shared_ptr<net::EposTransactionsApiClient> epos;
    std::shared_ptr<MakePaymentRepositoryImpl> repository;
};

TEST_F(FiscalServiceTest, TheSaleIsSentWithItsExactBodyAndTheReceiptIsRead) {
    server.onJson("POST", "/epos/uzpos",
                  {{"error", false},
                   {"info", {{"terminalId", "T1"}, {"receiptSeq", "42"}, {"fiscalSign", "FS"}, {"qrCodeURL", "https://q"}, {"dateTime", "2026-03-01 10:00:00"}}}});
    const EposInfoEntity info = runTask(repository->sendTransaction(sale()));
    EXPECT_EQ(info.fiscalSign, QStringLiteral("FS"));
    EXPECT_EQ(info.qrCodeUrl, QStringLiteral("https://q"));
    EXPECT_EQ(info.receiptSeq, QStringLiteral("42"));

    ASSERT_EQ(server.countOf("POST", "/epos/uzpos"), 1);
    // The line's net is 200000 - 10000 = 190000. The debt takes 50000 of it as "other", and the
    // VAT is worked out on the rest: 140000 * 12 / 112 = 15000. Values that are not set are sent
    // as null, not left out.
    const Json expected = Json::parse(R"({
        "externalID": "o1", "token": "QWTRB58LM4073615927K9", "method": "sale", "companyName": "Demo",
        "companyAddress": null, "companyINN": null, "staffName": "Ann Lee", "printerSize": 80,
        "params": {
            "items": [{"discount": 10000, "price": 200000, "barcode": "4780001", "amount": 2000, "vatPercent": 12,
                       "vat": 15000, "name": "P 4780001", "classCode": "10902", "label": null, "other": 50000,
                       "packageCode": null}],
            "receivedCash": 140000, "receivedCard": 0, "extraInfos": null, "paycheckNumber": "1000000002"}
    })");
    // Comparing the dumps is stricter than comparing Json values, where 140000 and 140000.0 are
    // equal.
    EXPECT_EQ(server.requests().front().json().dump(), expected.dump());
}

TEST_F(FiscalServiceTest, ARefusalAMissingFlagAndNoServiceAreFailures) {
    server.onJson("POST", "/epos/uzpos", {{"error", true}, {"message", "shift closed"}});
    try {
        runTask(repository->sendTransaction(sale()));
        ADD_FAILURE();
    } catch (const net::ServerException& e) {
        EXPECT_EQ(e.message, QStringLiteral("shift closed"));
    }
    // An answer without the error flag is not taken as success, even though the request itself
    // went through.
    server.onJson("POST", "/epos/uzpos", {{"message", "?"}});
    try {
        runTask(repository->sendTransaction(sale()));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "epos connection error");
    }
    // Nothing is expected to listen on port 1, so the connection itself fails and no answer is
    // there to read.
    tovix::test::NetFixture nowhere(tovix::test::hostsFor(QStringLiteral("http://127.0.0.1:1")));
    auto unreachable = std::make_shared<net::EposTransactionsApiClient>(nowhere.factory->createEpos(), *nowhere.urls);
    MakePaymentRepositoryImpl offline(nullptr, unreachable, nullptr, nullptr, nullptr);
    EXPECT_THROW(runTask(offline.sendTransaction(sale())), net::ServerException);
}

}  // namespace
}  // namespace tovix::payment::test
