#include "shared/domain/entities/option.h"

namespace tovix {

QString optionText(const Option& o) {
    auto v = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); };
    return QStringLiteral("Option{key: ") + v(o.key) + QStringLiteral(", name: ") + v(o.name) +
           QStringLiteral(", subtitle: ") + v(o.subtitle) + QLatin1Char('}');
}

}  // namespace tovix
