#pragma once

// The wire records of the local fiscal service. Keys are written in the order declared.

#include "core/value/value.h"

#include <QString>

#include <optional>

namespace tovix::net {

// Amounts are in tiyin (hundredths), quantities in thousandths.
struct ItemDto {
    qint64 discount = 0;
    qint64 price = 0;
    QString barcode;
    qint64 amount = 0;
    qint64 vatPercent = 0;
    qint64 vat = 0;
    QString name;
    std::optional<QString> classCode;
    std::optional<QString> label;
    qint64 other = 0;
    std::optional<QString> packageCode;
    bool operator==(const ItemDto&) const = default;
};

struct ParamsDto {
    QList<ItemDto> items;
    qint64 receivedCash = 0;
    qint64 receivedCard = 0;
    std::optional<Json> extraInfos;  // always written as null
    QString paycheckNumber;
    bool operator==(const ParamsDto&) const = default;
};

struct RefundInfoDto {
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
    std::optional<QString> fiscalSign;
    bool operator==(const RefundInfoDto&) const = default;
};

struct EposTransactionRequest {
    QString externalID;
    QString token;   // replaced by the configured access token when written
    QString method;  // "sale" or "refund"
    QString companyName;
    std::optional<QString> companyAddress;  // always written as null
    std::optional<QString> companyINN;
    std::optional<QString> staffName;
    qint64 printerSize = 80;  // always written as 80
    ParamsDto params;
    std::optional<RefundInfoDto> refundInfo;  // the key is left out when absent
    std::optional<Json> extraInfo;            // kept by the payment module; never written
    bool operator==(const EposTransactionRequest&) const = default;

    // The body sent to the fiscal service.
    Json toJson(const QString& accessToken) const;
};

struct InfoDto {
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> fiscalSign;
    std::optional<QString> qrCodeURL;
    std::optional<QString> dateTime;
    bool operator==(const InfoDto&) const = default;
};

struct EposTransactionResponse {
    std::optional<bool> error;
    std::optional<InfoDto> info;
    std::optional<QString> message;
    bool operator==(const EposTransactionResponse&) const = default;

    // Strict: a member of another type fails the read ("paycheck", "qrPath" and
    // "virtualNumber" are checked although not kept).
    static EposTransactionResponse fromJson(const Json& j);
};

struct EposBaseResponse {
    std::optional<bool> error;
    std::optional<QString> message;
    std::optional<qint64> leftZreportCount;
    bool operator==(const EposBaseResponse&) const = default;

    static EposBaseResponse fromJson(const Json& j);
};

QString textForm(const ItemDto& v);
QString textForm(const ParamsDto& v);
QString textForm(const RefundInfoDto& v);
QString textForm(const EposTransactionRequest& v);  // leaves the access token out

TOVIX_VALUE(ItemDto, discount, price, barcode, amount, vatPercent, vat, name, classCode, label, other, packageCode)
TOVIX_VALUE(ParamsDto, items, receivedCash, receivedCard, extraInfos, paycheckNumber)
TOVIX_VALUE(RefundInfoDto, terminalId, receiptSeq, dateTime, fiscalSign)
TOVIX_VALUE(EposTransactionRequest, externalID, token, method, companyName, companyAddress, companyINN, staffName,
            printerSize, params, refundInfo)
TOVIX_VALUE(InfoDto, terminalId, receiptSeq, fiscalSign, qrCodeURL, dateTime)
TOVIX_VALUE(EposTransactionResponse, error, info, message)
TOVIX_VALUE(EposBaseResponse, error, message, leftZreportCount)
TOVIX_TEXT_FORM(ItemDto, textForm)
TOVIX_TEXT_FORM(ParamsDto, textForm)
TOVIX_TEXT_FORM(RefundInfoDto, textForm)
TOVIX_TEXT_FORM(EposTransactionRequest, textForm)

}  // namespace tovix::net
