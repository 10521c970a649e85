#include "core/network/epos/epos_records.h"

namespace tovix::net {

namespace {

// "Name{field: value, ...}" over the described fields, leaving out those named in `skip`.
template <class T>
QString braceForm(const char* name, const T& v, std::string_view skip = {}) {
    QString out = QString::fromLatin1(name) + QLatin1Char('{');
    bool first = true;
    using Members = boost::describe::describe_members<T, boost::describe::mod_any_access>;
    boost::mp11::mp_for_each<Members>([&](auto d) {
        if (!skip.empty() && skip == d.name) return;
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(d.name) + QStringLiteral(": ") + value_detail::textOf(v.*d.pointer);
    });
    return out + QLatin1Char('}');
}

void requireTextOrAbsent(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it != j.end() && !it->is_null() && !it->is_string()) throw JsonReadError(std::string(key) + ": expected a text");
}

}  // namespace

Json EposTransactionRequest::toJson(const QString& accessToken) const {
    Json j = tovix::toJson(*this);
    j["token"] = accessToken.toStdString();
    j["companyAddress"] = nullptr;
    j["printerSize"] = 80;
    j["params"]["extraInfos"] = nullptr;
    if (!refundInfo) j.erase("refundInfo");
    return j;
}

EposTransactionResponse EposTransactionResponse::fromJson(const Json& j) {
    if (!j.is_object()) throw JsonReadError("EposTransactionResponse: expected an object");
    for (const char* key : {"paycheck", "qrPath", "virtualNumber"}) requireTextOrAbsent(j, key);
    return tovix::fromJson<EposTransactionResponse>(j);
}

EposBaseResponse EposBaseResponse::fromJson(const Json& j) {
    if (!j.is_object()) throw JsonReadError("EposBaseResponse: expected an object");
    EposBaseResponse r;
    if (auto it = j.find("error"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) throw JsonReadError("error: expected a flag");
        r.error = it->get<bool>();
    }
    if (auto it = j.find("message"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) throw JsonReadError("message: expected a text");
        r.message = QString::fromStdString(it->get<std::string>());
    }
    if (auto it = j.find("leftZreportCount"); it != j.end() && !it->is_null()) {
        if (!it->is_number()) throw JsonReadError("leftZreportCount: expected a number");
        r.leftZreportCount = it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>());
    }
    return r;
}

QString textForm(const ItemDto& v) {
    return braceForm("Item", v);
}

QString textForm(const ParamsDto& v) {
    return braceForm("Params", v);
}

QString textForm(const RefundInfoDto& v) {
    return braceForm("RefundInfo", v);
}

QString textForm(const EposTransactionRequest& v) {
    return braceForm("EposTransactionRequest", v, "token");
}

}  // namespace tovix::net
