/*
 * Decides when a price is blocked, makes random SKUs, checks UUIDs and turns caught exceptions
 * into translated messages. Both exception functions rethrow the pointer they get and let the
 * catch clauses sort it by type. localSaveRefusal knows just the three local refusals and returns
 * none for the rest, so the same pointer can then go to failureMessage. That function logs just
 * the failures it has no specific message for.
 */
#include "features/create_product/domain/rules/product_card_rules.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <random>

namespace tovix::create_product {

bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice) {
    // The rate brings the supply price into the currency of the retail price before comparing.
    // With supply 10 and rate 12000 the cost is 120000: a retail price of 119999 is blocked,
    // 120000 passes.
    return !permitted && supplyPrice > 0 && supplyPrice * exchangeRate > retailPrice;
}

QString generateRandomSku() {
    std::mt19937 engine(QRandomGenerator::global()->generate());
    std::uniform_int_distribution<int> letter(0, 25);
    // Adding 10000 to this range keeps the number at five digits without padding: 0 gives 10000
    // and 89999 gives 99999.
    std::uniform_int_distribution<int> number(0, 89999);
    static const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString out;
    for (int i = 0; i < 3; ++i) out += QLatin1Char(kLetters[letter(engine)]);
    out += QLatin1Char('-');
    out += QString::number(10000 + number(engine));
    return out;
}

bool isStrictUuid(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
    if (re.match(text).hasMatch()) return true;
    // The nil and all-ones values fail the pattern on their version digit, 0 and f, so they are
    // compared separately. Only the second contains letters and needs the case-insensitive
    // comparison.
    return text == QLatin1String("00000000-0000-0000-0000-000000000000") ||
           text.compare(QLatin1String("ffffffff-ffff-ffff-ffff-ffffffffffff"), Qt::CaseInsensitive) == 0;
}

namespace {

// Eight hex digits that tie the message the cashier sees to the log entry.
QString shortErrorId() { return QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0')); }

}  // namespace

std::optional<QString> failureMessage(std::exception_ptr error, const QString& context) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const net::ServerApiException& e) {
        // An empty text gives no message at all, not the generic one, and nothing is logged.
        if (e.message.isEmpty()) return std::nullopt;
        return net::errorMessage(error);
    } catch (const net::ApiException&) {
        return net::errorMessage(error);
    } catch (const net::ServerUnreachableException&) {
        return tr(QStringLiteral("NO_INTERNET_CONNECTION"));
    } catch (const net::ServerException&) {
        return net::errorMessage(error);
    } catch (const net::ServerError&) {
        return net::errorMessage(error);
    } catch (const net::SocketException&) {
        return tr(QStringLiteral("NO_INTERNET_CONNECTION"));
    } catch (const net::HttpError& e) {
        // Any other HTTP error type leaves the try block here and gets the generic message with a
        // logged id.
        if (e.type == net::HttpErrorType::ConnectionError || e.type == net::HttpErrorType::ConnectionTimeout) {
            return tr(QStringLiteral("NO_INTERNET_CONNECTION"));
        }
    } catch (...) {
    }
    // Anything else: the details (sanitised by the log) stay out of the message.
    const QString id = shortErrorId();
    // The same id goes into the log line and the message, zero-padded to eight digits: a3f1
    // becomes 0000a3f1. The exception_ptr keeps the exception alive, so it can still be logged
    // after its handler has ended.
    Log::e(context + QStringLiteral(" [") + id + QLatin1Char(']'), LogError(error));
    return Translator::instance().tr(QStringLiteral("UNEXPECTED_ERROR_WITH_ID"), {}, {{QStringLiteral("id"), id}});
}

QString validationMessage(ProductValidationIssue issue) {
    switch (issue) {
    case ProductValidationIssue::skuAndBarcodeRequired: return tr(QStringLiteral("PRODUCT_SKU_AND_BARCODE_REQUIRED"));
    case ProductValidationIssue::measurementUnitRequired: return tr(QStringLiteral("PRODUCT_MEASUREMENT_UNIT_REQUIRED"));
    }
    // Reached only for a value outside the cases above; the switch has no default, so a compiler
    // can warn when a new enum value lacks a case.
    return {};
}

// The pointer must not be null, as std::rethrow_exception requires.
std::optional<QString> localSaveRefusal(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LocalProductValidationException& e) {
        return validationMessage(e.issue);
    } catch (const LocalDuplicateProductException&) {
        return tr(QStringLiteral("PRODUCT_WITH_SKU_AND_BARCODE_EXISTS"));
    } catch (const OfflineProductLockedException&) {
        return tr(QStringLiteral("PRODUCT_EDIT_LOCKED"));
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace tovix::create_product
