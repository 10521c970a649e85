/*
 * Turns the customer list's filter into a store query, and stored customers, groups and column
 * settings into entities. Customers arrive by two routes that have to give equal entities: one
 * snapshot at a time, or a whole export page, where rows are joined by place and repeated texts
 * and dates are read through a shared cache. Both routes share the helpers for gender, loyalty
 * cards and groups, so a rule changed there changes for both. Dates rest on one lenient parser;
 * the export tries a faster strict reading first and falls back to that parser for whatever the
 * strict one declines.
 */
#include "features/customers_list/data/customers_list_mappers.h"

#include <QSet>

namespace tovix::customers_list {

namespace {

// A missing value and a blank one both end as an empty string, so callers can't tell them apart
// afterwards.
QString customerTrimmed(const std::optional<QString>& v) {
    return v ? v->trimmed() : QString();
}

// Whole integers only; "05" reads, "5a" does not.
std::optional<int> customerWholeNumber(const QString& text) {
    // The flag is needed because toInt also returns 0 on failure, and 0 is a usable day or month
    // for parseCustomerDate.
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

// Steps back n calendar months, or forward when n is negative, keeping the time of day to the
// second and dropping milliseconds. The date becomes one running month count: 2024-03-31 with n =
// 1 gives 2024 * 12 + 2 - 1 = 24289, which is year 2024, month 2.
QDateTime monthsBefore(const QDateTime& from, int n) {
    const QDate d = from.date();
    const qint64 months = qint64(d.year()) * 12 + (d.month() - 1) - n;
    // Rounded down, so months before year 0 stay in the calendar.
    const qint64 year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int month = int(months - year * 12) + 1;
    // The day is cut to the target month's length, so 31 March less one month is 29 February in
    // 2024 and not an invalid date.
    const int days = QDate(int(year), month, 1).daysInMonth();
    const QDate target(int(year), month, std::min(d.day(), days));
    const QTime t = from.time();
    QDateTime out(target, QTime(t.hour(), t.minute(), t.second()), from.timeSpec());
    // The constructor above receives only the kind of time, not the offset, so a fixed offset has
    // to be put back; the clock reading stays the same.
    if (from.timeSpec() == Qt::OffsetFromUTC) out.setOffsetFromUtc(from.offsetFromUtc());
    return out;
}

// The year is left out, so dates of different years give the same text; zero padding keeps text
// order equal to calendar order within a year.
QString formatCustomerMonthDay(const QDateTime& at) {
    return at.toString(QStringLiteral("MM-dd"));
}

QString formatCustomerDay(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd"));
}

// Writes the clock reading of the value as it stands, without zone or milliseconds.
QString formatCustomerTimestamp(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Days are exact blocks of 24 hours, so the local clock time can shift across a change of offset,
// while months and years go by the calendar and keep the clock time.
QDateTime countedBackFrom(const NoPurchasePeriodEntity& period, const QDateTime& now) {
    switch (period.unit) {
    // Widened before multiplying: as int, the seconds would overflow from 24856 days on.
    case NoPurchasePeriodUnit::day: return now.addSecs(-qint64(period.amount) * 24 * 3600);
    case NoPurchasePeriodUnit::month: return monthsBefore(now, period.amount);
    case NoPurchasePeriodUnit::year: return monthsBefore(now, period.amount * 12);
    }
    return now;
}

// Tries an ISO reading first, then a loose year-month-day one. None means missing, blank or
// unreadable. The loose path accepts short parts such as "2024-3-5" and rolls over parts that are
// out of range, so a result need not match the digits stored.
std::optional<QDateTime> parseCustomerDate(const std::optional<QString>& stored) {
    if (!stored) return std::nullopt;
    const QString text = stored->trimmed();
    if (text.isEmpty()) return std::nullopt;
    QString iso = text;
    // Only the copy gets the "T"; the loose path below still needs the space in the original text
    // to cut the time off.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    if (iso.size() >= 10) {
        QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!parsed.isValid() && iso.size() == 10) parsed = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
        if (parsed.isValid()) return parsed;
    }
    // Whatever follows the first space is dropped, so this path gives midnight. A "T" is not cut:
    // "2024-13-01T10:00:00" fails here because its last part is not a number.
    const QStringList parts = text.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
    if (parts.size() != 3) return std::nullopt;
    const auto y = customerWholeNumber(parts[0]);
    const auto m = customerWholeNumber(parts[1]);
    const auto d = customerWholeNumber(parts[2]);
    if (!y || !m || !d) return std::nullopt;
    // Calendar arithmetic: month 13 is January of the next year, day 0 the last of the month before.
    const QDate date = QDate(*y, 1, 1).addMonths(*m - 1).addDays(*d - 1);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

// Conditions not set in the filter are left at the query's own defaults. `now` is passed in and is
// used only for the no-purchase period.
CustomerListQuery CustomersListQueryMapper::toQuery(const CustomersListFilterEntity& filter, const QString& companyId, const QDateTime& now) {
    CustomerListQuery q;
    q.companyId = companyId;
    q.words = customersSearchWords(filter.search);
    for (const auto& g : filter.groups) q.groupIds.push_back(g.id);
    // Tags are customer groups of another type, so their ids join the same list as the groups'.
    for (const auto& g : filter.tags) q.groupIds.push_back(g.id);
    for (const auto& s : filter.registrationShops) {
        if (s.id && !s.id->isEmpty()) q.registeredShopIds.push_back(*s.id);
    }
    if (filter.gender) {
        switch (*filter.gender) {
        case CustomerGender::male: q.gender = CustomerListGender::male; break;
        case CustomerGender::female: q.gender = CustomerListGender::female; break;
        case CustomerGender::unspecified: q.gender = CustomerListGender::unspecified; break;
        }
    }
    q.purchaseAmountFrom = filter.purchaseAmountFrom;
    q.purchaseAmountTo = filter.purchaseAmountTo;
    if (const auto& b = filter.birthday) {
        // Birthdays are matched without a year, so a range reaching a year or more has to become
        // the whole year: 2024-03-10 to 2025-03-10 would otherwise shrink to the single day 03-10.
        if (!(b->end < monthsBefore(b->start, -12))) {
            q.birthdayFrom = QStringLiteral("01-01");
            q.birthdayTo = QStringLiteral("12-31");
        } else {
            // A shorter range over New Year keeps its order, so the start can be the larger text,
            // as in "12-20" to "01-05".
            q.birthdayFrom = formatCustomerMonthDay(b->start);
            q.birthdayTo = formatCustomerMonthDay(b->end);
        }
    }
    if (const auto& r = filter.lastPurchase) {
        q.lastPurchaseFrom = formatCustomerDay(r->start);
        q.lastPurchaseTo = formatCustomerDay(r->end);
    }
    if (const auto& r = filter.registration) {
        q.registeredFrom = formatCustomerDay(r->start);
        q.registeredTo = formatCustomerDay(r->end);
    }
    if (filter.noPurchase) q.noPurchaseSince = formatCustomerTimestamp(countedBackFrom(*filter.noPurchase, now));
    return q;
}

CustomerGroupEntity CustomerGroupRecordMapper::toEntity(const CustomerGroupRecord& record) {
    // Only the exact lower-case "tag" makes a tag; any other type, or none, makes a group.
    return {record.id, customerTrimmed(record.name), record.groupType == QStringLiteral("tag") ? CustomerGroupType::tag : CustomerGroupType::group};
}

namespace {

// "yyyy-MM-dd", or with " HH:mm:ss" or "THH:mm:ss", as the store writes them, in `zone`: what
// parseCustomerDate reads of the same text, the same instant and day, without a local-time
// conversion (a zone file check each). None for any other text, for a day outside the years the
// zone's table covers, and within a day of a change of the zone's offset, where local time
// settles skipped and repeated hours its own way (a repeated one even by the reading before):
// parseCustomerDate reads those.
std::optional<QDateTime> plainStoredDate(std::string_view text, const QTimeZone& zone) {
    // The length check comes first because the fixed positions below are read without further
    // bounds checks.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    const auto number = [&text](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            // -1 marks a non-digit. It falls outside every range tested below, so a bad year,
            // month, day or time part ends in none.
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = number(0, 4);
    const QDate day(year, number(5, 2), number(8, 2));
    if (year < 1902 || year > 2037 || !day.isValid()) return std::nullopt;
    QTime time(0, 0);
    if (text.size() == 19) {
        if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') return std::nullopt;
        const int hour = number(11, 2);
        const int minute = number(14, 2);
        const int second = number(17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
        time = QTime(hour, minute, second);
    }
    QDateTime at(day, time, zone);
    constexpr qint64 kDay = 24 * 3600;
    // Compares the zone's offset 26 hours before and after the reading. If they differ, a change
    // lies close by and the text is left to parseCustomerDate.
    if (!at.isValid() || zone.offsetFromUtc(at.addSecs(-kDay - 7200)) != zone.offsetFromUtc(at.addSecs(kDay + 7200))) return std::nullopt;
    return at;
}

// The system zone, when it is the local time's: a zone named wrongly (a copied zone file, an
// unknown name) would move every date, so it is checked against the local time at a few days.
QTimeZone localTimeZone() {
    // An invalid zone as the result switches the fast reading off, and every date then goes
    // through parseCustomerDate.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid()) return {};
    const int year = QDate::currentDate().year();
    // January and July tell apart zones that agree in only one season; the 1985 days catch zones
    // that agree now but differed then.
    for (const QDate day : {QDate(year, 1, 15), QDate(year, 7, 15), QDate(1985, 1, 15), QDate(1985, 7, 15)}) {
        const QTime noon(12, 0);
        if (QDateTime(day, noon, zone).toMSecsSinceEpoch() != QDateTime(day, noon).toMSecsSinceEpoch()) return {};
    }
    return zone;
}

}  // namespace

// The zone is settled once per object, so a change of the system zone during its life goes
// unnoticed by the fast reading.
CustomerExportReadings::CustomerExportReadings() : zone_(localTimeZone()) {}

// Each distinct text is parsed once. Lookups change the cache without a lock, so one object must
// not be used from several threads at once.
std::optional<QDateTime> CustomerExportReadings::date(std::optional<std::string_view> stored) {
    if (!stored) return std::nullopt;
    if (const auto it = dates_.find(*stored); it != dates_.end()) return it->second;
    auto reading = zone_.isValid() ? plainStoredDate(*stored, zone_) : std::nullopt;
    if (!reading) reading = parseCustomerDate(QString::fromUtf8(stored->data(), qsizetype(stored->size())));
    // The key is an own copy, as the view may not outlive the caller's rows. Failed readings are
    // kept too, so a bad text repeated over many rows is not parsed again.
    dates_.emplace(std::string(*stored), reading);
    return reading;
}

// None stays distinct from an empty text here, whereas trimmed() turns both into an empty string.
std::optional<QString> CustomerExportReadings::text(std::optional<std::string_view> stored) {
    if (!stored) return std::nullopt;
    return texts_.of(*stored);
}

QString CustomerExportReadings::trimmed(std::optional<std::string_view> stored) {
    if (!stored) return {};
    // A text with nothing to trim comes back shared, not copied.
    return texts_.of(*stored).trimmed();
}

namespace {

// Case is ignored, and a missing or unknown value counts as unspecified.
CustomerGender customerGenderOf(const std::optional<QString>& stored) {
    const QString gender = stored.value_or(QString());
    return gender.compare(QLatin1String("MALE"), Qt::CaseInsensitive) == 0     ? CustomerGender::male
           : gender.compare(QLatin1String("FEMALE"), Qt::CaseInsensitive) == 0 ? CustomerGender::female
                                                                               : CustomerGender::unspecified;
}

CustomerLoyaltyCardEntity loyaltyCardOf(std::optional<QString> name, std::optional<QString> code, std::optional<bool> isActive) {
    return {std::move(name).value_or(QString()), std::move(code).value_or(QString()), isActive.value_or(false)};
}

}  // namespace

// Missing texts become empty, missing amounts 0, and unreadable dates none. A field added or
// changed here needs the same in ofExportRows, or the export will differ from the list.
CustomerListItemEntity CustomerListItemMapper::toListItemEntity(const CustomerSnapshot& c) {
    CustomerListItemEntity e;
    e.id = c.id.value_or(QString());
    e.externalId = c.externalId.value_or(QString());
    e.firstName = customerTrimmed(c.firstName);
    e.lastName = customerTrimmed(c.lastName);
    e.middleName = customerTrimmed(c.middleName);
    e.phoneNumbers = c.phoneNumbers.value_or(QList<QString>{});
    if (c.groups) {
        e.groups.reserve(c.groups->size());
        for (const auto& g : *c.groups) e.groups.push_back(CustomerGroupRecordMapper::toEntity(g));
    }
    e.gender = customerGenderOf(c.gender);
    e.purchaseAmount = c.purchaseAmount.value_or(0);
    e.balance = c.balance.value_or(0);
    e.debtAmount = c.debtAmount.value_or(0);
    e.firstPurchaseDate = parseCustomerDate(c.firstPurchaseDate);
    e.lastPurchaseDate = parseCustomerDate(c.lastPurchaseDate);
    e.dateOfBirth = parseCustomerDate(c.dateOfBirth);
    e.registeredAt = parseCustomerDate(c.createdAt);
    e.registeredShopName = c.registeredShop ? customerTrimmed(c.registeredShop->name) : QString();
    if (c.cards) {
        e.loyaltyCards.reserve(c.cards->size());
        for (const auto& card : *c.cards) e.loyaltyCards.push_back(loyaltyCardOf(card.name, card.code, card.isActive));
    }
    e.createdOffline = c.createdOffline;
    e.serverConfirmedAtMs = c.serverConfirmedAtMs;
    return e;
}

// Gives one entity per id that has a customer row, in the order of rows.ids whatever the order of
// rows.customers: ids a, b, c with customers at places 2 and 0 give a, then c.
QList<CustomerListItemEntity> CustomerListItemMapper::ofExportRows(const CustomerExportRows& rows, CustomerExportReadings& readings) {
    const std::size_t count = std::size_t(rows.ids.size());
    std::vector<const CustomerExportRows::Customer*> customerAt(count, nullptr);
    for (const auto& c : rows.customers) {
        // Places beyond the ids are ignored, and of two rows with one place the later wins. The
        // pointers stay good because rows is not changed here.
        if (c.place < count) customerAt[c.place] = &c;
    }
    const slice_reads::PlaceRanges phones(rows.phones, count);
    const slice_reads::PlaceRanges cards(rows.cards, count);
    const slice_reads::PlaceRanges groups(rows.groups, count);
    const auto view = [&rows](slice_reads::RawText t) { return rows.texts.view(t); };
    const auto text = [&rows](slice_reads::RawText t) { return rows.texts.text(t); };
    QList<CustomerListItemEntity> out;
    out.reserve(qsizetype(rows.customers.size()));
    for (std::size_t place = 0; place < count; ++place) {
        const CustomerExportRows::Customer* found = customerAt[place];
        if (!found) continue;
        const CustomerExportRows::Customer& c = *found;
        // The reference holds for this pass only, since the next emplace_back may move the list's
        // items.
        CustomerListItemEntity& e = out.emplace_back();
        e.id = rows.ids.at(qsizetype(place));
        e.externalId = text(c.externalId);
        e.firstName = readings.trimmed(view(c.firstName));
        e.lastName = readings.trimmed(view(c.lastName));
        e.middleName = readings.trimmed(view(c.middleName));
        if (c.hasPhoneNumbers) {
            phones.forEach(rows.phones, place, [&](const CustomerExportRows::Phone& p) { e.phoneNumbers.push_back(text(p.number)); });
        }
        // Groups have no presence flag as phones and cards do; a customer without any just keeps
        // an empty list.
        groups.forEach(rows.groups, place, [&](const CustomerExportRows::Group& g) {
            e.groups.push_back(CustomerGroupRecordMapper::toEntity(
                {readings.text(view(g.id)).value_or(QString()), readings.text(view(g.name)), readings.text(view(g.type))}));
        });
        e.gender = customerGenderOf(readings.text(view(c.gender)));
        e.purchaseAmount = c.purchaseAmount.value_or(0);
        e.balance = c.balance.value_or(0);
        e.debtAmount = c.debtAmount.value_or(0);
        e.firstPurchaseDate = readings.date(view(c.firstPurchaseDate));
        e.lastPurchaseDate = readings.date(view(c.lastPurchaseDate));
        e.dateOfBirth = readings.date(view(c.dateOfBirth));
        e.registeredAt = readings.date(view(c.createdAt));
        if (c.hasRegisteredShop) e.registeredShopName = readings.trimmed(view(c.registeredShopName));
        if (c.hasCards) {
            cards.forEach(rows.cards, place, [&](const CustomerExportRows::Card& card) {
                e.loyaltyCards.push_back(loyaltyCardOf(readings.text(view(card.name)), text(card.code), card.isActive));
            });
        }
        e.createdOffline = c.createdOffline;
        e.serverConfirmedAtMs = c.serverConfirmedAtMs;
    }
    return out;
}

// Stored columns keep their order and visibility, and columns with no stored row follow as
// visible. With columns A, B, C and stored rows B hidden, an unknown name, B visible, the result
// is B hidden, A visible, C visible.
QList<CustomersListColumnSettingEntity> customersListColumnsOf(const QList<CustomerListColumnTableData>& rows) {
    QList<CustomersListColumnSettingEntity> out;
    QSet<int> taken;
    for (const auto& row : rows) {
        const auto column = customersListColumnNamed(row.columnName);
        // Unknown names are skipped, and the first row of a repeated column wins.
        if (!column || taken.contains(int(*column))) continue;
        taken.insert(int(*column));
        out.push_back({*column, row.isVisible});
    }
    for (auto c : allCustomersListColumns()) {
        if (!taken.contains(int(c))) out.push_back({c, true});
    }
    return out;
}

// The name written must be one that customersListColumnNamed reads back; otherwise the setting is
// skipped on loading and the column returns as visible at the end.
CustomerListColumnRecord CustomersListColumnSettingRowMapper::toRow(const CustomersListColumnSettingEntity& setting) {
    return {customersListColumnName(setting.column), setting.isVisible};
}

}  // namespace tovix::customers_list
