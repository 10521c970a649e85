/*
 * Pins small domain rules with tables of inputs and expected answers. The VAT rules build on one
 * another: the shop's text gives a rate, the shop's cash boxes or the order's own fiscal traces
 * give the receipt kind, and the kind decides whether the rate is printed. The rules on outbound
 * status, shift action, logo geometry and contact info stand alone. The loops carry on after a
 * failed case and put its input or name in the message.
 */
#include "shared/domain/entities/application_entity.h"
#include "shared/domain/entities/cash_box_status_entity.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/models/order_outbound_status.h"
#include "shared/domain/receipt_vat/receipt_vat.h"
#include "shared/domain/entity_test_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovix {
namespace {

using entity_test::q;

// Lets a table write an absent text as nullptr and keeps it apart from the empty text.
std::optional<QString> text(const char* s) { return s ? std::optional<QString>(q(s)) : std::nullopt; }

// Both sides of a rate comparison go through this, so an absent rate reads as none in a failure
// message.
std::string show(std::optional<double> v) { return v ? std::to_string(*v) : "none"; }

TEST(ReceiptVat, RateFromTheShopText) {
    struct Case {
        const char* nds;
        std::optional<double> rate;
    };
    // Blanks around the number are allowed, but the rest must be a number as a whole: 12% and 1 2
    // give no rate. 0 is a real rate, 99 in its three spellings means no rate, and nan and inf are
    // refused.
    for (const Case& c : {Case{" 12 ", 12}, Case{"12.5", 12.5}, Case{"0", 0}, Case{"15\t", 15}, Case{"99", {}},
                          Case{"99.0", {}}, Case{" 99 ", {}}, Case{"", {}}, Case{"   ", {}}, Case{nullptr, {}},
                          Case{"twelve", {}}, Case{"12%", {}}, Case{"nan", {}}, Case{"inf", {}}, Case{"1 2", {}}}) {
        EXPECT_EQ(show(receiptVatRate(text(c.nds))), show(c.rate)) << (c.nds ? c.nds : "(absent)");
    }
}

TEST(ReceiptVat, RatePrintedByReceiptKind) {
    struct Case {
        const char* nds;
        ReceiptEpos kind;
        std::optional<double> printed;
    };
    // The rate is kept for fiscal and unknown receipts and withheld for nonFiscal ones. The text
    // 99 gives no rate even on a fiscal receipt.
    for (const Case& c : {Case{"12", ReceiptEpos::fiscal, 12}, Case{"12", ReceiptEpos::unknown, 12},
                          Case{"12", ReceiptEpos::nonFiscal, {}}, Case{"99", ReceiptEpos::fiscal, {}},
                          Case{nullptr, ReceiptEpos::unknown, {}}}) {
        EXPECT_EQ(show(receiptVatRateFor(text(c.nds), c.kind)), show(c.printed))
            << (c.nds ? c.nds : "(absent)") << " " << toText(c.kind).toStdString();
    }
}

ShopCashBoxEntity box(Status ePos, Status webKassa) {
    ShopCashBoxEntity b;
    b.ePos = ePos;
    b.webKassa = webKassa;
    return b;
}

ShopEntity shopWith(std::optional<QList<ShopCashBoxEntity>> boxes) {
    ShopEntity s;
    s.nds = q("12");
    s.cashBoxes = std::move(boxes);
    return s;
}

TEST(ReceiptVat, ReceiptKindOfShopsAndOrders) {
    const auto off = Status::inactive;
    const auto on = Status::active;
    // An unset list and an empty list both end as unknown; it takes boxes that are present and
    // inactive to make a shop nonFiscal.
    const ShopEntity noBoxes = shopWith(std::nullopt);
    const ShopEntity emptyBoxes = shopWith(QList<ShopCashBoxEntity>{});
    const ShopEntity nonFiscal = shopWith(QList<ShopCashBoxEntity>{box(off, off), box(off, off)});
    // One active channel on one box is enough: the second box makes this shop fiscal although the
    // first has none.
    const ShopEntity eposShop = shopWith(QList<ShopCashBoxEntity>{box(off, off), box(on, off)});
    const ShopEntity webShop = shopWith(QList<ShopCashBoxEntity>{box(off, on)});

    OrderEntity plain;
    OrderEntity withQr;
    withQr.eposInfo = EposInfoEntity{q("https://ofd/q?1"), {}, {}, {}, {}};
    // An empty address and two zero counters are no fiscal trace, so this order falls back to its
    // shop.
    OrderEntity emptyQr;
    emptyQr.eposInfo = EposInfoEntity{q(""), {}, {}, {}, {}};
    emptyQr.eposLogQty = 0;
    emptyQr.webkassaLogQty = 0;
    OrderEntity noQr;
    noQr.eposInfo = EposInfoEntity{};
    OrderEntity eposLogged;
    eposLogged.eposLogQty = 1;
    OrderEntity webLogged;
    webLogged.webkassaLogQty = 2;

    struct Case {
        const char* name;
        const ShopEntity* shop;
        const OrderEntity* order;  // nullptr: the shop alone
        ReceiptEpos kind;
    };
    // Evidence on the order comes first: a QR address or a log count above 0 gives fiscal even in
    // a nonFiscal shop, and the address does so with no shop at all. Without such evidence the
    // shop decides.
    for (const Case& c : {
             Case{"no shop", nullptr, nullptr, ReceiptEpos::unknown},
             Case{"shop without a cash box list", &noBoxes, nullptr, ReceiptEpos::unknown},
             Case{"shop with no cash boxes", &emptyBoxes, nullptr, ReceiptEpos::unknown},
             Case{"no active fiscal channel", &nonFiscal, nullptr, ReceiptEpos::nonFiscal},
             Case{"an active E-POS channel", &eposShop, nullptr, ReceiptEpos::fiscal},
             Case{"an active web cash-register channel", &webShop, nullptr, ReceiptEpos::fiscal},
             Case{"order with a QR address in a non-fiscal shop", &nonFiscal, &withQr, ReceiptEpos::fiscal},
             Case{"order with a QR address and no shop", nullptr, &withQr, ReceiptEpos::fiscal},
             Case{"order with an empty QR address and no logs", &nonFiscal, &emptyQr, ReceiptEpos::nonFiscal},
             Case{"order with fiscal data but no QR address", &emptyBoxes, &noQr, ReceiptEpos::unknown},
             Case{"order with E-POS log entries", &nonFiscal, &eposLogged, ReceiptEpos::fiscal},
             Case{"order with web cash-register log entries", &nonFiscal, &webLogged, ReceiptEpos::fiscal},
             Case{"plain order in a fiscal shop", &eposShop, &plain, ReceiptEpos::fiscal},
             Case{"plain order in a non-fiscal shop", &nonFiscal, &plain, ReceiptEpos::nonFiscal},
         }) {
        // A null order picks the function that judges the shop alone; the shop pointer may be null
        // in both calls.
        const ReceiptEpos kind = c.order ? orderReceiptEpos(c.shop, *c.order) : shopReceiptEpos(c.shop);
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // A shop with VAT 12 and no cash boxes prints its rate; one without fiscal channels does not.
    EXPECT_EQ(receiptVatRateFor(noBoxes.nds, shopReceiptEpos(&noBoxes)), 12);
    EXPECT_FALSE(receiptVatRateFor(nonFiscal.nds, shopReceiptEpos(&nonFiscal)).has_value());
}

TEST(RecordedOutboundStatus, SyncedOnlyForAConfirmedOrderMadeOnThisTill) {
    struct Case {
        bool createdOffline;
        std::optional<qint64> confirmedAtMs;
        OutboundEntityStatus status;
    };
    // Having a confirmation time counts, not its value: 0 gives synced too. With createdOffline
    // false the order stays notQueued even when a time is set.
    for (const Case& c : {Case{true, std::nullopt, OutboundEntityStatus::notQueued},
                          Case{true, 1700000000000, OutboundEntityStatus::synced},
                          Case{true, 0, OutboundEntityStatus::synced},
                          Case{false, 1700000000000, OutboundEntityStatus::notQueued},
                          Case{false, std::nullopt, OutboundEntityStatus::notQueued}}) {
        OrderEntity order;
        order.createdOffline = c.createdOffline;
        order.serverConfirmedAtMs = c.confirmedAtMs;
        EXPECT_EQ(recordedOutboundStatus(order), c.status)
            << c.createdOffline << " " << (c.confirmedAtMs ? *c.confirmedAtMs : -1);
    }
}

TEST(CashBoxStatus, OnlyTheExactTextOpenOpensTheShift) {
    struct Case {
        const char* action;
        ActionType type;
    };
    // Letter case and blanks count, so OPEN and a leading space give close, as does an absent
    // action.
    for (const Case& c : {Case{"open", ActionType::open}, Case{"OPEN", ActionType::close}, Case{" open", ActionType::close},
                          Case{"close", ActionType::close}, Case{nullptr, ActionType::close}}) {
        EXPECT_EQ(actionTypeFromServer(text(c.action)), c.type) << (c.action ? c.action : "(absent)");
    }
}

TEST(ChequeLogo, BoxHeightAndPlacement) {
    struct Case {
        std::optional<double> containerHeight;
        double boxHeight;
    };
    // Usable heights are held between 72 and 288: 10 rises to 72, 200 stays, 1000 falls to 288.
    // Absent, zero, negative and NaN heights take the default 144 instead, so -5 is not raised to
    // 72.
    for (const Case& c : {Case{std::nullopt, 144}, Case{0, 144}, Case{-5, 144},
                          Case{std::numeric_limits<double>::quiet_NaN(), 144}, Case{10, 72}, Case{72, 72},
                          Case{200, 200}, Case{288, 288}, Case{1000, 288}}) {
        ChequeLogoImageEntity logo;
        logo.containerHeight = c.containerHeight;
        EXPECT_EQ(boxHeight(logo), c.boxHeight) << show(c.containerHeight);
    }

    struct Size {
        std::optional<double> width, height;
        bool placed;
    };
    // Both sizes must be present and above zero: 120 by 40 is placed, 0 by 40 and 120 by -1 are
    // not.
    for (const Size& s : {Size{120, std::nullopt, false}, Size{120, 40, true}, Size{0, 40, false},
                          Size{120, -1, false}, Size{std::nullopt, std::nullopt, false}}) {
        ChequeLogoImageEntity logo;
        logo.width = s.width;
        logo.height = s.height;
        EXPECT_EQ(hasPlacement(logo), s.placed) << show(s.width) << " x " << show(s.height);
    }
    ChequeLogoImageEntity logo;
    logo.xAxis = 3;
    EXPECT_EQ(imageX(logo), 3);
    EXPECT_EQ(imageY(logo), 0);
}

TEST(Application, ContactInfoFromPhonesOrSite) {
    struct Case {
        QList<QString> phones;
        const char* site;
        bool contact;
    };
    // One phone number or a non-empty site is enough; an empty site counts like an absent one.
    for (const Case& c : {Case{{}, "", false}, Case{{}, nullptr, false}, Case{{}, "https://app", true},
                          Case{{q("+998")}, nullptr, true}, Case{{q("+998")}, "", true}}) {
        ApplicationEntity app;
        app.phoneNumbers = c.phones;
        app.site = text(c.site);
        EXPECT_EQ(hasContactInfo(app), c.contact) << c.phones.size() << " " << (c.site ? c.site : "(absent)");
    }
}

}  // namespace
}  // namespace tovix
