#include "features/price_tags/presentation/price_tag_print_bloc.h"

#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/price_tags/data/price_tag_layout.h"
#include "features/printer_settings/printer_settings_repository.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovix::price_tags {

namespace {

// Copies of one label, capped one above the limit so sums stay small and exact.
int cappedCopies(qint64 copies) {
    constexpr qint64 cap = PriceTagPrintBloc::kMaxLabels + 1;
    return int(std::min(copies, cap));
}

// The typed count: 0 when it is no integer, below 1, or above what 64 bits hold (toLongLong
// refuses those instead of wrapping them).
qint64 typedCount(const QString& manualCount) {
    bool ok = false;
    const qint64 n = manualCount.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// The labels the mode asks of one product: the typed count, or its stock in the shop rounded up.
qint64 copiesOf(PriceTagQuantityMode mode, qint64 typed, const PriceTagProductEntity& p, const QString& shopId) {
    if (mode == PriceTagQuantityMode::manual) return typed;
    const double stock = p.stockByShopId.value(shopId, 0);
    if (!std::isfinite(stock) || stock <= 0) return 0;
    const double copies = std::ceil(stock);
    constexpr auto most = std::numeric_limits<qint64>::max();
    return copies >= double(most) ? most : qint64(copies);
}

}  // namespace

bool PriceTagPrintState::canPrint() const {
    return tag && tag->hasUsableSize() && !isPrinting && !isLoadingTemplate;
}

PriceTagPrintBloc::PriceTagPrintBloc(Deps deps, QList<PriceTagProductEntity> products, QString shopId, QObject* parent)
    : Cubit(QStringLiteral("PriceTagPrintBloc"), PriceTagPrintState{}, parent),
      deps_(std::move(deps)),
      products_(std::move(products)),
      shopId_(std::move(shopId)) {}

QString PriceTagPrintBloc::currency() const {
    const auto stored = deps_.storage ? deps_.storage->store().get(QStringLiteral("retailCurrency")) : std::nullopt;
    return stored && !stored->isEmpty() ? *stored : QStringLiteral("UZS");
}

void PriceTagPrintBloc::emitError(const QString& message) {
    if (isClosed()) return;
    update([&message](PriceTagPrintState& s) {
        s.errorMessage = message;
        ++s.errorTick;
    });
}

QCoro::Task<void> PriceTagPrintBloc::started() {
    QPointer<PriceTagPrintBloc> self(this);
    update([](PriceTagPrintState& s) {
        s.isLoadingTemplates = true;
        s.loadFailed = false;
    });
    std::optional<app_settings::AppSettingsEntity> settings;
    try {
        auto reading = deps_.settings->getSettings();
        settings = co_await std::move(reading);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
    }
    if (!self || isClosed()) co_return;
    if (settings) update([&settings](PriceTagPrintState& s) { s.quantityMode = settings->priceTagQuantityMode; });
    QList<PriceTagTemplateEntity> templates;
    try {
        auto loading = deps_.templates->getTemplates();
        templates = co_await std::move(loading);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        if (isClosed()) co_return;
        update([](PriceTagPrintState& s) {
            s.isLoadingTemplates = false;
            s.loadFailed = true;
            s.errorMessage = tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_LOAD_FAILED"));
            ++s.errorTick;
        });
        co_return;
    }
    if (!self || isClosed()) co_return;
    update([&templates](PriceTagPrintState& s) {
        s.templates = templates;
        s.isLoadingTemplates = false;
    });
    if (templates.isEmpty()) co_return;
    QString chosen = templates.first().id;
    if (settings && settings->priceTagId) {
        for (const auto& t : templates) {
            if (t.id == *settings->priceTagId) chosen = t.id;
        }
    }
    auto selecting = selectTemplate(chosen);
    co_await std::move(selecting);
}

QCoro::Task<void> PriceTagPrintBloc::templateSelected(QString id) {
    auto selecting = selectTemplate(std::move(id));
    co_await std::move(selecting);
}

QCoro::Task<void> PriceTagPrintBloc::selectTemplate(QString id) {
    QPointer<PriceTagPrintBloc> self(this);
    const int selection = ++selectionCounter_;
    update([](PriceTagPrintState& s) { s.isLoadingTemplate = true; });
    std::optional<PriceTagTemplateEntity> loaded;
    try {
        auto loading = deps_.templates->getTemplate(id);
        loaded = co_await std::move(loading);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
    }
    // Only the newest selection lands, whatever order the answers come in.
    if (!self || isClosed() || selection != selectionCounter_) co_return;
    if (!loaded) {
        update([](PriceTagPrintState& s) { s.isLoadingTemplate = false; });
        emitError(tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_LOAD_FAILED")));
        co_return;
    }
    update([&loaded](PriceTagPrintState& s) {
        s.tag = loaded;
        s.isLoadingTemplate = false;
    });
    auto saving = saveSettings(id, std::nullopt);
    co_await std::move(saving);
}

QCoro::Task<void> PriceTagPrintBloc::quantityModeChanged(PriceTagQuantityMode mode) {
    update([mode](PriceTagPrintState& s) { s.quantityMode = mode; });
    auto saving = saveSettings(std::nullopt, mode);
    co_await std::move(saving);
}

QCoro::Task<void> PriceTagPrintBloc::saveSettings(std::optional<QString> id, std::optional<PriceTagQuantityMode> mode) {
    QPointer<PriceTagPrintBloc> self(this);
    try {
        auto saving = deps_.settings->updatePriceTagPreferences(std::move(id), mode);
        co_await std::move(saving);
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] settings save failed"), LogError(std::current_exception()));
        if (self) reportError(std::current_exception());
    }
}

void PriceTagPrintBloc::manualCountChanged(const QString& value) {
    update([&value](PriceTagPrintState& s) { s.manualCount = value; });
}

void PriceTagPrintBloc::previewIndexChanged(int index) {
    if (index < 0 || index >= products_.size()) return;
    update([index](PriceTagPrintState& s) { s.previewIndex = index; });
}

QList<PriceTagPrintItem> PriceTagPrintBloc::resolvePrintItems(PriceTagQuantityMode mode, const QString& manualCount,
                                                              const QList<PriceTagProductEntity>& products, const QString& shopId) {
    QList<PriceTagPrintItem> items;
    const qint64 typed = typedCount(manualCount);
    if (mode == PriceTagQuantityMode::manual && typed < 1) return items;
    for (const auto& p : products) {
        const qint64 copies = copiesOf(mode, typed, p, shopId);
        if (copies > 0) items.push_back({p, cappedCopies(copies)});
    }
    return items;
}

qint64 PriceTagPrintBloc::totalLabels(const QList<PriceTagPrintItem>& items) {
    qint64 total = 0;
    for (const auto& item : items) total += item.count;
    return total;
}

qint64 PriceTagPrintBloc::requestedLabels(PriceTagQuantityMode mode, const QString& manualCount, const QList<PriceTagProductEntity>& products,
                                          const QString& shopId) {
    constexpr auto most = std::numeric_limits<qint64>::max();
    const qint64 typed = typedCount(manualCount);
    qint64 total = 0;
    for (const auto& p : products) {
        const qint64 copies = copiesOf(mode, typed, p, shopId);
        // Past what 64 bits hold the sum stays at the most they hold: far beyond the limit anyway.
        total = copies > most - total ? most : total + copies;
    }
    return total;
}

qint64 PriceTagPrintBloc::labelsToPrint(const PriceTagPrintState& s) const {
    return requestedLabels(s.quantityMode, s.manualCount, products_, shopId_);
}

QCoro::Task<void> PriceTagPrintBloc::testPrintRequested() {
    const int index = state().previewIndex;
    if (index < 0 || index >= products_.size()) co_return;
    auto printing = print({PriceTagPrintItem{products_[index], 1}}, true);
    co_await std::move(printing);
}

QCoro::Task<void> PriceTagPrintBloc::printAllRequested() {
    const auto s = state();
    const qint64 total = labelsToPrint(s);
    if (total == 0) {
        emitError(tovix::tr(s.quantityMode == PriceTagQuantityMode::manual ? QStringLiteral("PRICE_TAG_NO_QUANTITY")
                                                                           : QStringLiteral("PRICE_TAG_NO_REMAINS")));
        co_return;
    }
    if (total > kMaxLabels) {
        emitError(Translator::instance().tr(QStringLiteral("PRICE_TAG_TOO_MANY"), {}, {{QStringLiteral("count"), QString::number(kMaxLabels)}}));
        co_return;
    }
    auto printing = print(resolvePrintItems(s.quantityMode, s.manualCount, products_, shopId_), false);
    co_await std::move(printing);
}

QCoro::Task<void> PriceTagPrintBloc::print(QList<PriceTagPrintItem> items, bool test) {
    if (isClosed() || state().isPrinting) co_return;
    const auto tag = state().tag;
    if (!tag || !tag->hasUsableSize()) {
        emitError(tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_LOAD_FAILED")));
        co_return;
    }
    // Set before the first wait, so a second request meanwhile is ignored.
    update([test](PriceTagPrintState& s) {
        s.isPrinting = true;
        s.isTestPrinting = test;
    });
    QPointer<PriceTagPrintBloc> self(this);
    const qint64 total = totalLabels(items);
    Log::i(QStringLiteral("[PriceTag] print start mode=%1 products=%2 labels=%3 test=%4")
               .arg(priceTagQuantityModeText(state().quantityMode))
               .arg(items.size())
               .arg(total)
               .arg(test ? QStringLiteral("true") : QStringLiteral("false")));
    bool failed = false;
    bool imageMissing = false;
    bool result = false;
    try {
        auto asking = deps_.printer->hasPrinters();
        const bool any = co_await std::move(asking);
        if (!self || isClosed()) co_return;
        if (!any) {
            update([](PriceTagPrintState& s) { s.isPrinting = false; });
            emitError(tovix::tr(QStringLiteral("PRICE_TAG_NO_PRINTER")));
            co_return;
        }
        auto preparing = PriceTagPdfBuilder::prepare(currency(), items, shopId_, *tag, deps_.images, deps_.assetsFolder);
        auto job = std::make_shared<PriceTagPdfJob>(co_await std::move(preparing));
        if (!self || isClosed()) co_return;
        auto printing = deps_.printer->printPdf(job->pageFormat, [job](const ReceiptPageFormat& format) { return job->render(format); });
        result = co_await std::move(printing);
        Log::i(QStringLiteral("[PriceTag] print result=%1 labels=%2").arg(result ? QStringLiteral("true") : QStringLiteral("false")).arg(total));
    } catch (const PriceTagImageUnavailableException&) {
        if (self) reportError(std::current_exception());
        failed = true;
        imageMissing = true;
    } catch (...) {
        if (self) reportError(std::current_exception());
        failed = true;
    }
    if (!self || isClosed()) co_return;
    update([](PriceTagPrintState& s) { s.isPrinting = false; });
    if (failed || !result) {
        emitError(tovix::tr(imageMissing ? QStringLiteral("PRICE_TAG_IMAGE_UNAVAILABLE") : QStringLiteral("PRICE_TAG_PRINT_FAILED")));
        co_return;
    }
    if (!test) {
        update([total](PriceTagPrintState& s) {
            s.printedLabels = total;
            ++s.printedTick;
        });
    }
}

}  // namespace tovix::price_tags
