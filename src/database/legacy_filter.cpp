#include "database/legacy_filter.h"

namespace tovix::legacy {

LegacyFilter LegacyFilter::equalTo(std::string property, QString value, bool caseSensitive) {
    LegacyFilter f;
    f.kind_ = Kind::EqualTo;
    f.property_ = std::move(property);
    f.value_ = std::move(value);
    f.caseSensitive_ = caseSensitive;
    return f;
}

LegacyFilter LegacyFilter::isNull(std::string property) {
    LegacyFilter f;
    f.kind_ = Kind::IsNull;
    f.property_ = std::move(property);
    return f;
}

LegacyFilter LegacyFilter::allOf(std::vector<LegacyFilter> parts) {
    LegacyFilter f;
    f.kind_ = Kind::And;
    f.parts_ = std::move(parts);
    return f;
}

LegacyFilter LegacyFilter::anyOf(std::vector<LegacyFilter> parts) {
    LegacyFilter f;
    f.kind_ = Kind::Or;
    f.parts_ = std::move(parts);
    return f;
}

LegacyFilter LegacyFilter::anyOf(std::string property, const QList<QString>& values, bool caseSensitive) {
    std::vector<LegacyFilter> parts;
    for (const QString& v : values) parts.push_back(equalTo(property, v, caseSensitive));
    return anyOf(std::move(parts));
}

LegacyFilter LegacyFilter::negate(LegacyFilter part) {
    LegacyFilter f;
    f.kind_ = Kind::Not;
    f.parts_.push_back(std::move(part));
    return f;
}

}  // namespace tovix::legacy
