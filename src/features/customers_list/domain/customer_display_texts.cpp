/*
 * Turns a customer's fields into the texts shown in the table and the spreadsheet: column titles,
 * names, phones, dates, genders, groups and amounts. customerColumnText is the entry point for a
 * cell and picks the formatter by column. Phones go through a mask table and an index over it,
 * both built on first use and unchanged afterwards. A missing value becomes "-" in some columns
 * and an empty text in others, a difference the callers see.
 */
#include "features/customers_list/domain/customer_display_texts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/phone/international_phone_numbers.h"
#include "core/utils/extensions/format_number.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace tovix::customers_list {

namespace {

// One country's way to write a number: the dial code without its plus, and a mask where each '#'
// stands for one digit after that code.
struct PhoneMaskEntry {
    QString dialDigits;
    QString mask;
    int maskDigits = 0;
};

// Keeps ASCII digits only, so "+998 (90) 123-45-67" becomes "998901234567". Digits of other
// scripts are dropped, which the arithmetic on character codes further down relies on.
QString customerDigitsOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) out += ch;
    }
    return out;
}

// Longest dial code first, so +998 is tried before a shorter code it begins with.
const QList<PhoneMaskEntry>& phoneMaskTable() {
    // Built once, and the language makes that first build thread-safe. The list must not change
    // later, as the index keeps pointers to its entries.
    static const QList<PhoneMaskEntry> table = [] {
        QList<PhoneMaskEntry> out;
        for (const auto& country : InternationalPhoneNumbersLibrary::getCountries()) {
            PhoneMaskEntry e;
            e.dialDigits = customerDigitsOnly(country.dialCode.value_or(QString()));
            e.mask = InternationalPhoneNumbersLibrary::getMask(country.code.value_or(QString()));
            e.maskDigits = int(e.mask.count(QLatin1Char('#')));
            // An entry without dial digits or without a '#' could never match a number, so it is
            // left out.
            if (!e.dialDigits.isEmpty() && e.maskDigits > 0) out.push_back(e);
        }
        // The stable sort keeps the library's order among codes of equal length. Where countries
        // share a dial code and a digit count, the first one listed decides the format.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.dialDigits.size() > b.dialDigits.size(); });
        return out;
    }();
    return table;
}

// The table's entries by dial code, each list in table order, so a number tries only the codes
// it begins with, longest first, instead of every country's.
// Keyed by the dial code's digits read as a number with their count, so a number's leading digits
// are looked up without making a text of each.
struct PhoneMaskIndex {
    QHash<qint64, QList<const PhoneMaskEntry*>> byDial;
    qsizetype longestDial = 0;

    // The count sits in the low four bits, so it must stay below 16: "998" gives 998 * 16 + 3 =
    // 15971. It also keeps leading zeros apart, since "1" gives 17 and "01" gives 18.
    static qint64 keyOf(qint64 value, qsizetype length) { return value * 16 + length; }
};

const PhoneMaskIndex& phoneMaskIndex() {
    static const PhoneMaskIndex index = [] {
        PhoneMaskIndex out;
        for (const auto& e : phoneMaskTable()) {
            // Dial codes are a few digits; one too long for the key is left out.
            if (e.dialDigits.size() > 9) continue;
            out.byDial[PhoneMaskIndex::keyOf(e.dialDigits.toLongLong(), e.dialDigits.size())].push_back(&e);
            // Limits how many leading digits a lookup has to try.
            out.longestDial = std::max(out.longestDial, e.dialDigits.size());
        }
        return out;
    }();
    return index;
}

// The names of one type's groups, joined, without a list of them first: an export makes this for
// every customer.
QString namesOfType(const CustomerListItemEntity& c, CustomerGroupType type) {
    QString out;
    // A flag rather than a test for empty text: after a group with an empty name the separator
    // must still be added, so "" and "VIP" give ", VIP".
    bool first = true;
    for (const auto& g : c.groups) {
        if (g.type != type) continue;
        if (!first) out += QLatin1String(", ");
        out += g.name;
        first = false;
    }
    return out;
}

QList<CustomerGroupEntity> groupsOfType(const CustomerListItemEntity& c, CustomerGroupType type) {
    QList<CustomerGroupEntity> out;
    for (const auto& g : c.groups) {
        if (g.type == type) out.push_back(g);
    }
    return out;
}

// The spreadsheet export compares cell texts with exactly this "-" and writes an empty cell for
// it, so the two must change together.
QString dashWhenEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// No default case, so a compiler that checks switches over enums can point out a new column that
// has no key here.
QString CustomersListColumnTitle::key(CustomersListColumn column) {
    switch (column) {
    case CustomersListColumn::id: return QStringLiteral("CUSTOMERS_LIST_COLUMN_ID");
    case CustomersListColumn::fullName: return QStringLiteral("CUSTOMERS_LIST_COLUMN_FULL_NAME");
    case CustomersListColumn::phone: return QStringLiteral("CUSTOMERS_LIST_COLUMN_PHONE");
    case CustomersListColumn::groups: return QStringLiteral("CUSTOMERS_LIST_COLUMN_GROUPS");
    case CustomersListColumn::tags: return QStringLiteral("CUSTOMERS_LIST_COLUMN_TAGS");
    case CustomersListColumn::gender: return QStringLiteral("CUSTOMERS_LIST_COLUMN_GENDER");
    case CustomersListColumn::purchaseAmount: return QStringLiteral("CUSTOMERS_LIST_COLUMN_PURCHASE_AMOUNT");
    case CustomersListColumn::lastPurchase: return QStringLiteral("CUSTOMERS_LIST_COLUMN_LAST_PURCHASE");
    case CustomersListColumn::birthday: return QStringLiteral("CUSTOMERS_LIST_COLUMN_BIRTHDAY");
    case CustomersListColumn::registeredAt: return QStringLiteral("CUSTOMERS_LIST_COLUMN_REGISTERED_AT");
    case CustomersListColumn::registrationShop: return QStringLiteral("CUSTOMERS_LIST_COLUMN_REGISTRATION_SHOP");
    case CustomersListColumn::balance: return QStringLiteral("CUSTOMERS_LIST_COLUMN_BALANCE");
    case CustomersListColumn::debt: return QStringLiteral("CUSTOMERS_LIST_COLUMN_DEBT");
    case CustomersListColumn::actions: return QStringLiteral("CUSTOMERS_LIST_COLUMN_ACTIONS");
    }
    return {};
}

QString CustomersListColumnTitle::title(CustomersListColumn column) {
    return tovix::tr(key(column));
}

QString customerDateText(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid()) return QStringLiteral("-");
    int year = 0;
    int month = 0;
    int day = 0;
    date->date().getDate(&year, &month, &day);
    // The digits below cover exactly four places, so any year outside 1 to 9999 is left to Qt.
    if (year < 1 || year > 9999) return date->toString(QStringLiteral("dd.MM.yyyy"));
    // "dd.MM.yyyy" put together by hand: an export makes one for every customer's every date.
    const auto digit = [](int n) { return QChar(char16_t(u'0' + n)); };
    // For 7 March 2024 the day gives 0 and 7, the month 0 and 3, and the year 2024 / 1000 = 2, 20
    // % 10 = 0, 202 % 10 = 2 and 2024 % 10 = 4, making "07.03.2024".
    const QChar text[10] = {digit(day / 10), digit(day % 10), QLatin1Char('.'), digit(month / 10), digit(month % 10), QLatin1Char('.'),
                            digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10), digit(year % 10)};
    return QString(text, 10);
}

QString customerGenderText(CustomerGender gender) {
    switch (gender) {
    case CustomerGender::male: return tovix::tr(QStringLiteral("CUSTOMERS_LIST_GENDER_MALE"));
    case CustomerGender::female: return tovix::tr(QStringLiteral("CUSTOMERS_LIST_GENDER_FEMALE"));
    case CustomerGender::unspecified: break;
    }
    return QStringLiteral("-");
}

QString CustomerListItemTexts::fullName(const CustomerListItemEntity& c) {
    QString out;
    for (const QString* p : {&c.firstName, &c.lastName, &c.middleName}) {
        // Skipping empty parts avoids doubled or trailing spaces: "Ann", "" and "Lee" give "Ann
        // Lee". With all three empty the result is empty, not a dash.
        if (p->isEmpty()) continue;
        if (out.isEmpty()) {
            out = *p;
        } else {
            out += QLatin1Char(' ');
            out += *p;
        }
    }
    return out;
}

QList<CustomerGroupEntity> CustomerListItemTexts::groupsOnly(const CustomerListItemEntity& c) {
    return groupsOfType(c, CustomerGroupType::group);
}

QList<CustomerGroupEntity> CustomerListItemTexts::tagsOnly(const CustomerListItemEntity& c) {
    return groupsOfType(c, CustomerGroupType::tag);
}

QString CustomerListItemTexts::phonesText(const CustomerListItemEntity& c) {
    // The usual single number needs no list. With no numbers at all the join below gives an empty
    // text.
    if (c.phoneNumbers.size() == 1) return formatCustomerPhone(c.phoneNumbers.first());
    QStringList out;
    for (const auto& p : c.phoneNumbers) out.push_back(formatCustomerPhone(p));
    return out.join(QStringLiteral(", "));
}

QString formatCustomerPhone(const QString& phone) {
    const QString digits = customerDigitsOnly(phone);
    // Text without any digit, such as a note in the phone field, is returned as stored.
    if (digits.isEmpty()) return phone;
    const PhoneMaskIndex& index = phoneMaskIndex();
    // Bounded by the number's own length too, as a short number may have fewer digits than the
    // longest dial code.
    const qsizetype longest = std::min(index.longestDial, digits.size());
    // Ten places are enough because the index leaves out dial codes of more than nine digits;
    // raising that limit means enlarging this array.
    std::array<qint64, 10> prefix{};  // prefix[n]: the first n digits as a number
    // Each prefix extends the one before: "998901234567" gives 9, 99, 998 and so on, ready for
    // keyOf without cutting substrings.
    for (qsizetype n = 1; n <= longest; ++n) prefix[std::size_t(n)] = prefix[std::size_t(n - 1)] * 10 + (digits.at(n - 1).unicode() - u'0');
    for (qsizetype length = longest; length > 0; --length) {
        const auto found = index.byDial.constFind(PhoneMaskIndex::keyOf(prefix[std::size_t(length)], length));
        if (found == index.byDial.constEnd()) continue;
        for (const PhoneMaskEntry* e : *found) {
            // The mask must take exactly the digits left after the dial code: 12 digits with the
            // code 998 need a mask of 9. This also keeps the filling loop from reading past the
            // end. If no mask of this code fits, shorter codes are tried.
            if (e->maskDigits != digits.size() - length) continue;
            QString filled = e->mask;
            qsizetype next = length;
            for (auto& ch : filled) {
                // Only '#' is replaced; spaces, brackets and dashes of the mask stay. A mask "##
                // ### ## ##" would turn 998901234567 into "+998 90 123 45 67".
                if (ch == QLatin1Char('#')) ch = digits.at(next++);
            }
            return QLatin1Char('+') + e->dialDigits + QLatin1Char(' ') + filled;
        }
    }
    // No known code and length fit, so the number is shown as stored rather than forced into a
    // wrong format.
    return phone;
}

// The currency matters only to the three amount columns. The spreadsheet export passes an empty
// one, as it writes amounts as numbers and never asks for their text here.
QString customerColumnText(const CustomerListItemEntity& c, CustomersListColumn column, const QString& currency) {
    switch (column) {
    case CustomersListColumn::id: return dashWhenEmpty(c.externalId);
    case CustomersListColumn::fullName: return CustomerListItemTexts::fullName(c);
    case CustomersListColumn::phone: return CustomerListItemTexts::phonesText(c);
    case CustomersListColumn::groups: return namesOfType(c, CustomerGroupType::group);
    case CustomersListColumn::tags: return namesOfType(c, CustomerGroupType::tag);
    case CustomersListColumn::gender: return customerGenderText(c.gender);
    case CustomersListColumn::purchaseAmount: return formatWithCurrency(c.purchaseAmount, currency);
    case CustomersListColumn::lastPurchase: return customerDateText(c.lastPurchaseDate);
    case CustomersListColumn::birthday: return customerDateText(c.dateOfBirth);
    case CustomersListColumn::registeredAt: return customerDateText(c.registeredAt);
    case CustomersListColumn::registrationShop: return dashWhenEmpty(c.registeredShopName);
    case CustomersListColumn::balance: return formatWithCurrency(c.balance, currency);
    case CustomersListColumn::debt: return formatWithCurrency(c.debtAmount, currency);
    // The actions column has no text of its own and ends in the empty return below.
    case CustomersListColumn::actions: break;
    }
    return {};
}

}  // namespace tovix::customers_list
