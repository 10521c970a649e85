#pragma once

#include <QString>

namespace tovix::app {

// The error text with every token taken out: bearer tokens, "Authorization" values (headers and
// query parameters), token query parameters and JSON token fields, and anything shaped like a
// signed web token. Start-up shows and logs only this form.
QString safeErrorText(const QString& text);

}  // namespace tovix::app
