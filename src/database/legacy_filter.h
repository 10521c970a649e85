#pragma once

// Conditions on the text properties of a collection's records, evaluated by the store on the
// stored bytes: a whole text equal to a value (case-sensitive unless asked otherwise), a text
// absent, and any tree of and, or, not, group and any-of over them.

#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tovix::legacy {

class LegacyFilter {
public:
    enum class Kind { EqualTo,
                      IsNull,
                      And,
                      Or,
                      Not };

    static LegacyFilter equalTo(std::string property, QString value, bool caseSensitive = true);
    static LegacyFilter isNull(std::string property);
    static LegacyFilter allOf(std::vector<LegacyFilter> parts);
    static LegacyFilter anyOf(std::vector<LegacyFilter> parts);
    // The property equal to one of the values; no values matches nothing.
    static LegacyFilter anyOf(std::string property, const QList<QString>& values, bool caseSensitive = true);
    static LegacyFilter negate(LegacyFilter part);
    // A parenthesised condition: the same condition, kept as one part of a longer chain.
    static LegacyFilter group(LegacyFilter part) { return part; }

    LegacyFilter operator&&(LegacyFilter other) const { return allOf({*this, std::move(other)}); }
    LegacyFilter operator||(LegacyFilter other) const { return anyOf({*this, std::move(other)}); }
    LegacyFilter operator!() const { return negate(*this); }

    Kind kind() const { return kind_; }
    const std::string& property() const { return property_; }
    const QString& value() const { return value_; }
    bool caseSensitive() const { return caseSensitive_; }
    const std::vector<LegacyFilter>& parts() const { return parts_; }

private:
    Kind kind_ = Kind::And;
    std::string property_;
    QString value_;
    bool caseSensitive_ = true;
    std::vector<LegacyFilter> parts_;
};

}  // namespace tovix::legacy
