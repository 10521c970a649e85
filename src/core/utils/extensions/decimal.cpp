#include "core/utils/extensions/decimal.h"

#include "core/value/value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tovix::decimal {

namespace {

void trimZeros(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    if (lead > 0) {
        d.digits.erase(0, lead);
        d.point -= int(lead);
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) {
        d.point = 0;
        d.negative = false;
    }
}

// Adds one unit in the last kept digit of the magnitude.
void incrementLast(Decimal& d) {
    int i = int(d.digits.size()) - 1;
    while (i >= 0 && d.digits[std::size_t(i)] == '9') {
        d.digits[std::size_t(i)] = '0';
        --i;
    }
    if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    } else {
        ++d.digits[std::size_t(i)];
    }
}

// Keeps `keep` leading digits (keep may be <= 0); returns whether a non-zero digit was dropped
// and the first dropped digit.
struct Cut {
    bool droppedNonZero = false;
    char firstDropped = '0';
};

Cut cut(Decimal& d, int keep) {
    Cut c;
    if (keep >= int(d.digits.size())) return c;
    const std::size_t from = std::size_t(std::max(keep, 0));
    c.firstDropped = keep < 0 ? '0' : d.digits[from];
    c.droppedNonZero = true;  // digits never end in a zero, so anything dropped is non-zero
    d.digits.resize(from);
    return c;
}

}  // namespace

Decimal fromDouble(double value) {
    Decimal d;
    if (value == 0 || !std::isfinite(value)) return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    std::size_t i = 0;
    if (s[i] == '-') {
        d.negative = true;
        ++i;
    }
    const auto e = s.find('e');
    for (; i < e; ++i) {
        if (s[i] != '.') d.digits.push_back(s[i]);
    }
    d.point = std::stoi(s.substr(e + 1)) + 1;
    trimZeros(d);
    return d;
}

double toDouble(const Decimal& d) {
    if (d.isZero()) return 0.0;
    std::string s = d.negative ? "-0." : "0.";
    s += d.digits;
    s += 'e';
    s += std::to_string(d.point);
    double out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec == std::errc::result_out_of_range) {
        const double inf = std::numeric_limits<double>::infinity();
        return d.point > 0 ? (d.negative ? -inf : inf) : (d.negative ? -0.0 : 0.0);
    }
    return out;
}

namespace {
// After a cut to `places` decimals: one more unit of the last kept place on the magnitude.
void addUnitOfLastKeptPlace(Decimal& d, int places) {
    if (d.digits.empty()) {
        // Everything was cut: the value becomes one unit of the last kept place.
        d.digits.assign(1, '1');
        d.point = -places + 1;
    } else {
        incrementLast(d);
    }
}
}  // namespace

Decimal roundHalfAwayFromZero(Decimal d, int places) {
    const Cut c = cut(d, d.point + places);
    if (c.droppedNonZero && c.firstDropped >= '5') addUnitOfLastKeptPlace(d, places);
    trimZeros(d);
    return d;
}

Decimal multiply(const Decimal& a, const Decimal& b) {
    Decimal out;
    if (a.isZero() || b.isZero()) return out;
    std::string digits(a.digits.size() + b.digits.size(), '0');
    for (std::size_t i = a.digits.size(); i-- > 0;) {
        int carry = 0;
        for (std::size_t j = b.digits.size(); j-- > 0;) {
            const int sum = (digits[i + j + 1] - '0') + (a.digits[i] - '0') * (b.digits[j] - '0') + carry;
            digits[i + j + 1] = char('0' + sum % 10);
            carry = sum / 10;
        }
        digits[i] = char(digits[i] - '0' + carry + '0');
    }
    out.negative = a.negative != b.negative;
    out.digits = std::move(digits);
    out.point = a.point + b.point;
    trimZeros(out);
    return out;
}

double markedUp(double supply, double percent, int places) {
    // (100 + percent) / 100: adding a whole hundred keeps a typed percent's short digits, and
    // the division only moves the point.
    Decimal factor = fromDouble(100.0 + percent);
    if (!factor.isZero()) factor.point -= 2;
    return toDouble(roundHalfAwayFromZero(multiply(fromDouble(supply), factor), places));
}

Decimal floorTo(Decimal d, int places) {
    const Cut c = cut(d, d.point + places);
    if (c.droppedNonZero && d.negative) addUnitOfLastKeptPlace(d, places);
    trimZeros(d);
    return d;
}

namespace {

std::string integerDigits(const Decimal& d) {
    if (d.point <= 0) return "0";
    std::string out = d.digits.substr(0, std::size_t(std::min<int>(d.point, int(d.digits.size()))));
    if (d.point > int(d.digits.size())) out.append(std::size_t(d.point - int(d.digits.size())), '0');
    return out;
}

std::string fractionDigits(const Decimal& d) {
    if (d.point >= int(d.digits.size())) return {};
    if (d.point < 0) return std::string(std::size_t(-d.point), '0') + d.digits;
    return d.digits.substr(std::size_t(d.point));
}

}  // namespace

QString formatGrouped(const Decimal& value, int places) {
    const Decimal d = roundHalfAwayFromZero(value, std::max(places, 0));
    const std::string whole = integerDigits(d);
    std::string out;
    if (d.negative && !d.isZero()) out.push_back('-');
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back(' ');
        out.push_back(whole[i]);
    }
    const std::string frac = fractionDigits(d);
    if (!frac.empty()) {
        out.push_back('.');
        out += frac;
    }
    return QString::fromLatin1(out);
}

QString formatGrouped(double value, int places) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    return formatGrouped(fromDouble(value), places);
}

QString plainText(const Decimal& d) {
    std::string out;
    if (d.negative && !d.isZero()) out.push_back('-');
    out += integerDigits(d);
    const std::string frac = fractionDigits(d);
    if (!frac.empty()) {
        out.push_back('.');
        out += frac;
    }
    return QString::fromLatin1(out);
}

qint64 integerPart(const Decimal& d) {
    const qint64 saturated = d.negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    // Nineteen digits may still fit (1.5e18); only a reading out of range saturates.
    if (d.point > 19) return saturated;
    std::string whole = integerDigits(d);
    if (d.negative) whole.insert(whole.begin(), '-');
    qint64 v = 0;
    const auto res = std::from_chars(whole.data(), whole.data() + whole.size(), v);
    return res.ec == std::errc() ? v : saturated;
}

char firstFractionDigit(const Decimal& d) {
    const std::string frac = fractionDigits(d);
    return frac.empty() ? '0' : frac.front();
}

QString doubleText(double value) { return value_detail::doubleText(value); }

std::optional<Parsed> parseNumber(QStringView text) {
    // Syntax first, so that the conversions below only see what they accept.
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype mantissaStart = i;
    qsizetype intDigits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++intDigits;
    }
    bool hasPoint = false;
    qsizetype fracDigits = 0;
    if (i < n && text[i] == u'.') {
        hasPoint = true;
        ++i;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    const qsizetype mantissaEnd = i;
    bool hasExponent = false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        hasExponent = true;
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        qsizetype expDigits = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    const std::string body = text.mid(mantissaStart).toLatin1().toStdString();
    Parsed out;
    if (!hasPoint && !hasExponent) {
        std::string signedBody = negative ? "-" + body : body;
        qint64 v = 0;
        auto res = std::from_chars(signedBody.data(), signedBody.data() + signedBody.size(), v);
        if (res.ec == std::errc() && res.ptr == signedBody.data() + signedBody.size()) {
            out.isInt = true;
            out.integer = v;
            out.real = double(v);
            return out;
        }
    }
    double v = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find which from the decimal magnitude.
        Decimal d;
        const std::string mantissa = text.mid(mantissaStart, mantissaEnd - mantissaStart).toLatin1().toStdString();
        for (char c : mantissa) {
            if (c == '.') d.point = int(d.digits.size());
            else d.digits.push_back(c);
        }
        if (!hasPoint) d.point = int(d.digits.size());
        if (hasExponent) {
            const std::string exp = body.substr(body.find_first_of("eE") + 1);
            long long e = 0;
            auto er = std::from_chars(exp.data() + (exp[0] == '+' ? 1 : 0), exp.data() + exp.size(), e);
            if (er.ec != std::errc()) e = exp[0] == '-' ? -100000 : 100000;
            d.point = int(std::clamp<long long>(d.point + e, -100000, 100000));
        }
        trimZeros(d);
        v = d.point > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    out.real = negative ? -v : v;
    return out;
}

}  // namespace tovix::decimal
