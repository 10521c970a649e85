#pragma once

#include "core/localization/translator.h"

namespace tovix {

// A translated text with one named argument: trArg("SHARED_PAGINATION_ROWS", "count", "10").
inline QString trArg(const QString& key, const QString& name, const QString& value) {
    return Translator::instance().tr(key, {}, {{name, value}});
}

}  // namespace tovix
