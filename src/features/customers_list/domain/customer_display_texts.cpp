#include "features/customers_list/domain/customer_display_texts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/phone/international_phone_numbers.h"
#include "core/utils/extensions/format_number.h"

#include <QHash>

#include <algorithm>

namespace tovix::customers_list {

namespace {

struct PhoneMaskEntry {
    QString dialDigits;
    QString mask;
    int maskDigits = 0;
};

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
    static const QList<PhoneMaskEntry> table = [] {
        QList<PhoneMaskEntry> out;
        for (const auto& country : InternationalPhoneNumbersLibrary::getCountries()) {
            PhoneMaskEntry e;
            e.dialDigits = customerDigitsOnly(country.dialCode.value_or(QString()));
            e.mask = InternationalPhoneNumbersLibrary::getMask(country.code.value_or(QString()));
            e.maskDigits = int(e.mask.count(QLatin1Char('#')));
            if (!e.dialDigits.isEmpty() && e.maskDigits > 0) out.push_back(e);
        }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.dialDigits.size() > b.dialDigits.size(); });
        return out;
    }();
    return table;
}

// The table's entries by dial code, each list in table order, so a number tries only the codes
// it begins with, longest first, instead of every country's.
struct PhoneMaskIndex {
    QHash<QString, QList<const PhoneMaskEntry*>> byDial;
    qsizetype longestDial = 0;
};

const PhoneMaskIndex& phoneMaskIndex() {
    static const PhoneMaskIndex index = [] {
        PhoneMaskIndex out;
        for (const auto& e : phoneMaskTable()) {
            out.byDial[e.dialDigits].push_back(&e);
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

QString dashWhenEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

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
    return date && date->isValid() ? date->toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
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
    if (c.phoneNumbers.size() == 1) return formatCustomerPhone(c.phoneNumbers.first());
    QStringList out;
    for (const auto& p : c.phoneNumbers) out.push_back(formatCustomerPhone(p));
    return out.join(QStringLiteral(", "));
}

QString formatCustomerPhone(const QString& phone) {
    const QString digits = customerDigitsOnly(phone);
    if (digits.isEmpty()) return phone;
    const PhoneMaskIndex& index = phoneMaskIndex();
    for (qsizetype length = std::min(index.longestDial, digits.size()); length > 0; --length) {
        const auto found = index.byDial.constFind(digits.left(length));
        if (found == index.byDial.constEnd()) continue;
        for (const PhoneMaskEntry* e : *found) {
            if (e->maskDigits != digits.size() - length) continue;
            QString filled = e->mask;
            qsizetype next = length;
            for (auto& ch : filled) {
                if (ch == QLatin1Char('#')) ch = digits.at(next++);
            }
            return QLatin1Char('+') + e->dialDigits + QLatin1Char(' ') + filled;
        }
    }
    return phone;
}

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
    case CustomersListColumn::actions: break;
    }
    return {};
}

}  // namespace tovix::customers_list
