/*
 * Turns phone number lists and bookmark operations into column texts and back. Reading is strict:
 * a text that does not fit throws instead of yielding a partial list or a default operation.
 */
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"


namespace tovix {

QString PhoneNumbersConverter::toSql(const QList<QString>& numbers) {
    Json array = Json::array();
    for (const auto& n : numbers) array.push_back(n.toStdString());
    return QString::fromStdString(array.dump());
}

QList<QString> PhoneNumbersConverter::fromSql(const QString& text) {
    const Json parsed = Json::parse(text.toStdString());  // throws on text that is no JSON
    // Valid JSON of another kind, such as null or 12, ends here; an empty list is stored as [] and
    // passes.
    if (!parsed.is_array()) throw std::invalid_argument("phone numbers are not a JSON array");
    QList<QString> out;
    out.reserve(qsizetype(parsed.size()));
    for (const auto& e : parsed) {
        if (!e.is_string()) throw std::invalid_argument("a phone number is not a text");
        out.push_back(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

QString BookmarkOpConverter::toSql(BookmarkOp op) {
    // delete is a C++ keyword, so the enumerator carries an underscore that the stored text does
    // not.
    return op == BookmarkOp::delete_ ? QStringLiteral("delete") : QString::fromUtf8(enumName(op).data(), qsizetype(enumName(op).size()));
}

BookmarkOp BookmarkOpConverter::fromSql(const QString& text) {
    if (text == QLatin1String("delete")) return BookmarkOp::delete_;
    // Refused before the lookup by enumerator name, so that delete has one stored spelling only.
    if (text == QLatin1String("delete_")) throw sql::SqlMappingError("unknown BookmarkOp name: delete_");
    if (auto op = enumFromName<BookmarkOp>(text.toStdString())) return *op;
    throw sql::SqlMappingError("unknown BookmarkOp name: " + text.toStdString());
}

}  // namespace tovix
