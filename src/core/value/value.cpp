/*
 * Does the work behind the value templates that depends on no type parameter: key spelling,
 * hashing, text forms, the wrong-type error and deep JSON comparison. textOf and hashMember in the
 * header pick a function here by member type, and the JSON functions call themselves for nested
 * arrays and objects, so stack use grows with nesting depth. Hashing and equality are a pair: a
 * change to what jsonEquals treats as equal needs the matching change in hashJson, or equal values
 * land in different hash buckets. No state is kept between calls.
 */
#include "core/value/value.h"

#include <charconv>
#include <cstring>

namespace tovix::value_detail {

// Each ASCII capital gets its own underscore, so "productId" gives "product_id" but "orderID"
// gives "order_i_d"; such a field needs an explicit rename if its key differs. A leading capital
// is only lowered.
std::string camelToSnake(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            if (!out.empty()) out.push_back('_');
            out.push_back(char(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::size_t hashText(std::string_view s) {
    return std::hash<std::string_view>{}(s);
}

std::size_t hashDouble(double v) {
    if (v == 0) v = 0;  // -0.0 equals 0.0, so both hash alike
    // NaNs can differ in sign and payload bits; one fixed result makes them all hash alike.
    if (std::isnan(v)) return 0x7ff8;
    return std::hash<double>{}(v);
}

std::size_t hashJson(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return 0;
    case Json::value_t::boolean:
        return j.get<bool>() ? 0x51 : 0x17;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Going through double gives 1 and 1.0 one hash, as jsonEquals requires. Large integers
        // that round to the same double merely collide.
        return hashDouble(j.get<double>());
    case Json::value_t::string:
        return hashText(j.get_ref<const std::string&>());
    case Json::value_t::array: {
        std::size_t h = 0x4c;
        for (const auto& e : j) h = mix(h, hashJson(e));
        return h;
    }
    case Json::value_t::object: {
        // Key order does not decide map equality, so the hash must not depend on it.
        std::size_t h = 0x6d;
        // Each pair is mixed by itself and then added, because a sum is the same in any order;
        // chaining mix as the array case does would bring the order back in.
        for (auto it = j.begin(); it != j.end(); ++it) h += mix(hashText(it.key()), hashJson(it.value()));
        return h;
    }
    default:
        return hashText(j.dump());
    }
}

// Without a precision, to_chars writes the shortest digits that read back as the same double. The
// fixed form is kept to magnitudes from 1e-6 up to 1e21, which also bounds its length well within
// the buffer.
QString doubleText(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double a = std::fabs(v);
    const bool scientific = a != 0 && (a >= 1e21 || a < 1e-6);
    auto res = std::to_chars(buf, buf + sizeof buf, v,
                             scientific ? std::chars_format::scientific : std::chars_format::fixed);
    std::string s(buf, res.ptr);
    if (scientific) {
        // 1e+21 / 1.5e-7: no zero padding in the exponent.
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        // to_chars pads the exponent to two digits: 1.5e-7 arrives as "1.5e-07", splits into
        // "1.5", '-' and "07", and leaves as "1.5e-7".
        char sign = exp[0];
        std::string digits = exp.substr(1);
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        return QString::fromStdString(mant + "e" + sign + digits);
    }
    // A whole double keeps a fraction, 5 giving "5.0", so it reads differently from the integer
    // "5".
    if (s.find('.') == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

// For reading, not parsing: strings and keys are neither quoted nor escaped, so {"a":"x"} gives
// {a: x}.
QString jsonText(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return QString::fromStdString(j.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(j.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(j.get<quint64>());
    case Json::value_t::number_float:
        return doubleText(j.get<double>());
    case Json::value_t::array: {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const auto& e : j) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += jsonText(e);
        }
        return out + QLatin1Char(']');
    }
    case Json::value_t::object: {
        QString out = QStringLiteral("{");
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += QString::fromStdString(it.key()) + QStringLiteral(": ") + jsonText(it.value());
        }
        return out + QLatin1Char('}');
    }
    default:
        return QString::fromStdString(j.dump());
    }
}

QString dateTimeText(const QDateTime& dt) {
    if (!dt.isValid()) return QStringLiteral("null");
    QString s = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (dt.timeSpec() == Qt::UTC) s += QLatin1Char('Z');
    return s;
}

// Declared noreturn in the header, so each path through it must throw.
void throwWrongType(std::string_view path, std::string_view expected, const Json& got) {
    throw JsonReadError(std::string(path) + ": expected " + std::string(expected) + ", got " + got.type_name());
}

}  // namespace tovix::value_detail

namespace tovix {

// Plain == will not do for objects, since ordered_json compares them as sequences and key order
// would count. Numbers go first because 1 and 1.0 differ in type and would fail the type check.
bool jsonEquals(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a == b;  // nlohmann compares 1 and 1.0 by value
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEquals(a[i], b[i])) return false;
        }
        return true;
    }
    case Json::value_t::object: {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            // With equal sizes and unique keys, finding each key of a in b is enough; no second
            // pass from b is needed.
            const auto other = b.find(it.key());
            if (other == b.end() || !jsonEquals(it.value(), *other)) return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

}  // namespace tovix
