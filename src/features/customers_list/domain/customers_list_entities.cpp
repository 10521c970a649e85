/*
 * Column lists and stored column names both come from the enum's own description, so there is no
 * second table to keep in step; search text is cut into words separately.
 */
#include "features/customers_list/domain/customers_list_entities.h"

#include <QRegularExpression>

namespace tovix::customers_list {

const QList<CustomersListColumn>& allCustomersListColumns() {
    static const QList<CustomersListColumn> all = [] {
        QList<CustomersListColumn> out;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<CustomersListColumn>>([&](auto d) { out.push_back(d.value); });
        return out;
    }();
    return all;
}

QString customersListColumnName(CustomersListColumn column) {
    const auto name = enumName(column);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::optional<CustomersListColumn> customersListColumnNamed(const QString& name) {
    // Characters outside Latin-1 become question marks, so such a name matches no column. The view
    // below points into `latin`, which must outlive the lookup.
    const QByteArray latin = name.toLatin1();
    return enumFromName<CustomersListColumn>(std::string_view(latin.constData(), size_t(latin.size())));
}

QList<CustomersListColumnSettingEntity> defaultCustomersListColumns() {
    QList<CustomersListColumnSettingEntity> out;
    for (auto c : allCustomersListColumns()) out.push_back({c, true});
    return out;
}

QList<QString> customersSearchWords(const QString& search) {
    // "  Ali  998 " gives "Ali" and "998"; blank text gives an empty list.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return search.split(blanks, Qt::SkipEmptyParts);
}

}  // namespace tovix::customers_list
