/*
 * Each entity is pushed through its JSON reader and writer, and the resulting text is compared
 * character by character, so key order, explicit nulls, defaults and number form are all pinned.
 * One template gives every entity the same function signature, which lets a single table and loop
 * drive all of them. A row holds either the expected text or a null pointer, meaning the read must
 * throw JsonReadError. The second test starts from entities built in code and shows which fields
 * are lost on the way through JSON.
 */
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/custom_field_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/domain/entity_test_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace tovix {
namespace {

using entity_test::q;

using ReadWrite = Json (*)(const Json&);

// T appears only in the body, so it can't be deduced and callers have to name it, as in
// readThenWrite<ShopEntity>. Each instantiation then converts to the plain ReadWrite pointer
// stored in the table. An exception from fromJson passes straight through, which the rejected rows
// rely on.
template <class T>
Json readThenWrite(const Json& j) {
    return toJson(fromJson<T>(j));
}

// The pointers are borrowed. They refer to string literals or to c_str() of the constants below,
// which live until the program ends; c_str() of a temporary string would dangle before the loop
// reads it.
struct JsonCase {
    const char* name;
    ReadWrite readWrite;
    const char* input;
    const char* written;  // nullptr: the strict read fails
};

// Expected text of a shop that has only an id and a name. It is also a building block of
// userWithThinShop, so it has to stay defined above it: objects at namespace scope are initialised
// in the order they appear within a file.
const std::string thinShop =
    R"({"id":"s1","companyId":null,"name":"Main","chequeId":null,"quadrature":null,"phoneNumbers":null,)"
    R"("facebook":null,"instagram":null,"telegram":null,"website":null,"hasUniqueDetails":null,"legalName":null,)"
    R"("address":null,"legalCountryId":null,"postcode":null,"cashBoxes":null,"cashBoxesCount":null,"color":null,)"
    R"("nds":null,"inn":null,"companyInn":null})";

// The adjacent raw literals are joined at compile time, before the first plus, so the shop text
// lands inside the opened "shops" array and the last piece closes both the array and the user.
const std::string userWithThinShop =
    R"({"id":"u1","name":null,"firstName":null,"lastName":null,"phoneNumber":null,"currentCashboxId":"",)"
    R"("currentShopId":null,"companyId":null,"shopName":null,"imageUrl":null,"shops":[)" +
    thinShop + "]}";

// Two rows share this text, one with the keys missing and one with them null, so both inputs must
// end in the same defaults.
const std::string userWithoutShops =
    R"({"id":"u1","name":null,"firstName":null,"lastName":null,"phoneNumber":null,"currentCashboxId":"",)"
    R"("currentShopId":null,"companyId":null,"shopName":null,"imageUrl":null,"shops":[]})";

TEST(EntityJson, ReadsWritesAndRejectsWrongTypes) {
    // Inputs deliberately differ from the written form. The thin shop gives name before id, so the
    // output order has to come from the writer, and its opening hours vanish. The full shop
    // carries an unknown key that is ignored rather than rejected. Numbers show three treatments:
    // a customer balance of 5.0 stays 5.0, a gift card id of 12.7 becomes 12, and a channel value
    // of 2 becomes 0 without an error.
    const JsonCase cases[] = {
        // Shop: every key but the opening hours, in declaration order, absent as null.
        {"thin shop", readThenWrite<ShopEntity>, R"({"name": "Main", "id": "s1", "workingHours": [{"id": "w"}]})",
         thinShop.c_str()},
        {"full shop", readThenWrite<ShopEntity>,
         R"({"id":"s1","companyId":"co","name":"Main","chequeId":"ch","quadrature":55.5,"phoneNumbers":["+1","+2"],)"
         R"("facebook":"f","instagram":"i","telegram":"t","website":"w","hasUniqueDetails":true,"legalName":"L",)"
         R"("address":"A","legalCountryId":"uz","postcode":"100","cashBoxes":[{"id":"c1","name":"Till",)"
         R"("isActive":true,"ePos":1,"webKassa":0}],"cashBoxesCount":1,"color":"#fff","nds":"12","inn":"1",)"
         R"("companyInn":"2","unknownKey":{"x":1}})",
         R"({"id":"s1","companyId":"co","name":"Main","chequeId":"ch","quadrature":55.5,"phoneNumbers":["+1","+2"],)"
         R"("facebook":"f","instagram":"i","telegram":"t","website":"w","hasUniqueDetails":true,"legalName":"L",)"
         R"("address":"A","legalCountryId":"uz","postcode":"100","cashBoxes":[{"id":"c1","name":"Till",)"
         R"("isActive":true,"ePos":1,"webKassa":0}],"cashBoxesCount":1,"color":"#fff","nds":"12","inn":"1",)"
         R"("companyInn":"2"})"},
        {"shop name as a number", readThenWrite<ShopEntity>, R"({"name": 5})", nullptr},
        {"shop phone that is not text", readThenWrite<ShopEntity>, R"({"phoneNumbers": ["+1", 2]})", nullptr},
        {"shop phone list as text", readThenWrite<ShopEntity>, R"({"phoneNumbers": "+1"})", nullptr},
        {"shop cash box that is not an object", readThenWrite<ShopEntity>, R"({"cashBoxes": [1]})", nullptr},
        {"shop area as text", readThenWrite<ShopEntity>, R"({"quadrature": "big"})", nullptr},
        {"shop flag as text", readThenWrite<ShopEntity>, R"({"hasUniqueDetails": "yes"})", nullptr},

        // Cash box channels: only the number 1 is active.
        {"channels 2 and true", readThenWrite<ShopCashBoxEntity>, R"({"ePos": 2, "webKassa": true})",
         R"({"id":null,"name":null,"isActive":null,"ePos":0,"webKassa":0})"},
        {"channels 1.0 and text 1", readThenWrite<ShopCashBoxEntity>, R"({"ePos": 1.0, "webKassa": "1"})",
         R"({"id":null,"name":null,"isActive":null,"ePos":1,"webKassa":0})"},
        {"channels missing or null", readThenWrite<ShopCashBoxEntity>, R"({"webKassa": null})",
         R"({"id":null,"name":null,"isActive":null,"ePos":0,"webKassa":0})"},
        {"cash box flag as a number", readThenWrite<ShopCashBoxEntity>, R"({"isActive": 1})", nullptr},

        // User: the cash box id defaults to empty text, the shops to an empty list.
        {"user with a thin shop", readThenWrite<UserEntity>, R"({"id": "u1", "shops": [{"id": "s1", "name": "Main"}]})",
         userWithThinShop.c_str()},
        {"user without cash box and shops", readThenWrite<UserEntity>, R"({"id": "u1"})", userWithoutShops.c_str()},
        {"user with null cash box and shops", readThenWrite<UserEntity>,
         R"({"id": "u1", "currentCashboxId": null, "shops": null})", userWithoutShops.c_str()},
        {"user first name as a number", readThenWrite<UserEntity>, R"({"firstName": 5})", nullptr},
        {"user cash box as a number", readThenWrite<UserEntity>, R"({"currentCashboxId": 1})", nullptr},
        {"user shop that is not an object", readThenWrite<UserEntity>, R"({"shops": ["s1"]})", nullptr},
        {"user shop with a bad field", readThenWrite<UserEntity>, R"({"shops": [{"nds": 12}]})", nullptr},

        // Customer: seven keys; the birth date and the rest stay out. Numbers keep their form.
        {"customer", readThenWrite<CustomerEntity>,
         R"({"id":"c1","balance":5,"phoneNumbers":null,"dateOfBirth":"2000-01-01","gender":"m","middleName":"M",)"
         R"("registeredShop":{"id":"s"},"purchaseAmount":12.5})",
         R"({"id":"c1","firstName":null,"lastName":null,"phoneNumbers":null,"balance":5,)"
         R"("loyaltyProgramLevelId":null,"purchaseAmount":12.5})"},
        {"customer balance with a fraction", readThenWrite<CustomerEntity>, R"({"balance":5.0,"purchaseAmount":-3})",
         R"({"id":null,"firstName":null,"lastName":null,"phoneNumbers":null,"balance":5.0,)"
         R"("loyaltyProgramLevelId":null,"purchaseAmount":-3})"},
        {"customer balance as text", readThenWrite<CustomerEntity>, R"({"balance": "5"})", nullptr},
        {"customer null phone", readThenWrite<CustomerEntity>, R"({"phoneNumbers": [null]})", nullptr},

        // Payment type: amounts default to 0, the gift card id is truncated.
        {"payment type", readThenWrite<PaymentTypeEntity>,
         R"({"id":"p1","balance":null,"giftCardId":12.7,"isActive":true,"returnedAmount":3})",
         R"({"id":"p1","companyId":null,"paymentTypeId":null,"token":null,"name":null,"isEditable":null,)"
         R"("isCashPaymentType":null,"returnedAmount":3,"balance":0,"initialAmount":0,"giftCardId":12,)"
         R"("isRemovable":null,"dontShowInMakePayment":null,"isActive":true})"},
        {"payment gift card as text", readThenWrite<PaymentTypeEntity>, R"({"giftCardId": "12"})", nullptr},
        {"payment balance as text", readThenWrite<PaymentTypeEntity>, R"({"balance": "0"})", nullptr},
        {"payment flag as a number", readThenWrite<PaymentTypeEntity>, R"({"isEditable": 0})", nullptr},

        {"cash box record", readThenWrite<CashboxEntity>, R"({"id": "k1", "ePos": 1})",
         R"({"id":"k1","companyId":null,"shopId":null,"name":null,"chequeId":null,"ePos":1})"},
        {"cash box marker as text", readThenWrite<CashboxEntity>, R"({"ePos": "1"})", nullptr},

        {"custom field without id", readThenWrite<CustomFieldEntity>, R"({"customFieldName": "Colour"})",
         R"({"customFieldName":"Colour","customFieldSystemName":null,"customFieldId":null,"customFieldValue":null})"},
        {"custom field id as a number", readThenWrite<CustomFieldEntity>, R"({"customFieldId": 7})", nullptr},
        {"not an object", readThenWrite<CustomFieldEntity>, "[]", nullptr},
    };
    for (const JsonCase& c : cases) {
        // Parsing stays outside the throw check, so a malformed literal in the table fails the
        // test instead of passing as a rejected read.
        const Json input = Json::parse(c.input);
        if (!c.written) {
            // Another exception type fails here too; the reader has to report bad input as
            // JsonReadError. The streamed name tells which row failed, as all rows share this
            // line.
            EXPECT_THROW(c.readWrite(input), JsonReadError) << c.name;
            continue;
        }
        // Declared ahead of the assertion because the macro runs its statement in a block of its
        // own, and the value is needed afterwards.
        Json written;
        // A failure here leaves the whole test, so later rows don't run; going on would compare a
        // value that was never assigned.
        ASSERT_NO_THROW(written = c.readWrite(input)) << c.name;
        // Comparing dumped text rather than Json values makes 5 and 5.0 differ and also catches a
        // changed key order.
        EXPECT_EQ(written.dump(), c.written) << c.name;
        // What was written reads back to the same form.
        EXPECT_EQ(c.readWrite(written).dump(), c.written) << c.name;
    }
}

// These losses are intended behaviour. A caller that stores an entity as JSON and reads it back
// can't expect equality once such a field was set.
TEST(EntityJson, FieldsLeftOutOfTheFormDoNotComeBack) {
    ShopEntity shop;
    shop.id = q("s1");
    // Members are filled by position. Several share a type, so a swap would still compile; the
    // dump at the end of the test ties each value to its key and would reveal it.
    shop.workingHours = QList<WorkingHourEntity>{WorkingHourEntity{q("w1"), q("s1"), 1, q("09:00"), q("18:00"), true}};
    const auto shopBack = fromJson<ShopEntity>(toJson(shop));
    EXPECT_FALSE(shopBack.workingHours.has_value());
    EXPECT_NE(shopBack, shop);

    CustomerEntity customer;
    customer.id = q("c1");
    // Assigning makes the optional hold a value, so the missing value in the copy comes from the
    // round trip and not from a field that was never set.
    customer.dateOfBirth = q("");
    const auto customerBack = fromJson<CustomerEntity>(toJson(customer));
    EXPECT_FALSE(customerBack.dateOfBirth.has_value());
    EXPECT_NE(customerBack, customer);

    // Opening hours have a writer of their own.
    EXPECT_EQ(toJson(shop.workingHours->first()).dump(),
              R"({"id":"w1","shopId":"s1","weekDay":1,"startTime":"09:00","endTime":"18:00","isActive":true})");
}

}  // namespace
}  // namespace tovix
