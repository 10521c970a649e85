#include "server/faults.h"

namespace tovix::demo {

namespace {

bool pathMatches(const QString& wanted, const QString& path) {
    if (wanted == QLatin1String("*")) return true;
    if (wanted.endsWith(QLatin1Char('*'))) return path.startsWith(wanted.chopped(1));
    return wanted == path;
}

}  // namespace

std::optional<DemoResponse> FaultBook::takeFailure(const QString& method, const QString& fullPath) {
    for (qsizetype i = 0; i < failures_.size(); ++i) {
        Failure& f = failures_[i];
        if (!pathMatches(f.path, fullPath)) continue;
        if (!f.method.isEmpty() && f.method.compare(method, Qt::CaseInsensitive) != 0) continue;
        DemoResponse r = DemoResponse::error(f.status, f.message.isEmpty() ? QStringLiteral("Injected failure") : f.message);
        if (--f.remaining <= 0) failures_.removeAt(i);
        return r;
    }
    return std::nullopt;
}

std::chrono::milliseconds FaultBook::takeDelay(const QString& fullPath) {
    for (qsizetype i = 0; i < delays_.size(); ++i) {
        Delay& d = delays_[i];
        if (!pathMatches(d.path, fullPath)) continue;
        const auto delay = d.delay;
        if (d.remaining > 0 && --d.remaining == 0) delays_.removeAt(i);
        return delay;
    }
    return std::chrono::milliseconds{0};
}

Json FaultBook::toJson() const {
    Json out = Json::object();
    Json fails = Json::array();
    for (const auto& f : failures_) {
        fails.push_back({{"path", f.path.toStdString()},
                         {"method", f.method.toStdString()},
                         {"status", f.status},
                         {"remaining", f.remaining}});
    }
    Json delays = Json::array();
    for (const auto& d : delays_) {
        delays.push_back({{"path", d.path.toStdString()}, {"delay_ms", d.delay.count()}, {"remaining", d.remaining}});
    }
    out["failures"] = fails;
    out["delays"] = delays;
    return out;
}

}  // namespace tovix::demo
