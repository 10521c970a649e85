#include "core/utils/functions/isolates.h"

#include "core/async/background_worker.h"
#include "core/debugging/log.h"

#include <stdexcept>

namespace tovix::Isolates {

QCoro::Task<nlohmann::ordered_json> getJson(std::optional<QString> text) {
    if (!text) co_return nlohmann::ordered_json::object();
    // The job and its task are named locals: a lambda temporary inside a co_await expression
    // does not live long enough with this compiler.
    auto decode = [bytes = text->toUtf8()] {
        auto json = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
        if (!json.is_object()) {
            throw std::runtime_error(std::string("expected a JSON object, got ") + json.type_name());
        }
        return json;
    };
    try {
        auto task = async::BackgroundWorker::execute(std::move(decode));
        nlohmann::ordered_json json = co_await std::move(task);
        co_return json;
    } catch (const nlohmann::ordered_json::parse_error& e) {
        // The library's message quotes the text it stopped at; only the position is logged.
        Log::e(QStringLiteral("Error"), QStringLiteral("not JSON: syntax error at byte %1").arg(e.byte));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("Error"), e);
    }
    co_return nlohmann::ordered_json::object();
}

}  // namespace tovix::Isolates
