#pragma once

// The controller of the price-tag print dialog: the templates and the stored choices, the
// chosen template's layout, how many labels, the preview's product, and the print itself.

#include "core/bloc/controller.h"
#include "core/utils/printer/price_tag_quantity_mode.h"
#include "features/price_tags/domain/price_tag_repository.h"

#include <memory>

namespace tovix {
class LocalStorage;
}
namespace tovix::app_settings {
class AppSettingsRepository;
}
namespace tovix::printing {
class PriceTagPrinter;
}

namespace tovix::price_tags {

class PriceTagImageSource;
struct PriceTagPrintItem;

struct PriceTagPrintState {
    QList<PriceTagTemplateEntity> templates;
    std::optional<PriceTagTemplateEntity> tag;  // the chosen template with its layout
    PriceTagQuantityMode quantityMode = PriceTagQuantityMode::leftover;
    QString manualCount;
    int previewIndex = 0;
    bool isLoadingTemplates = true;
    bool isLoadingTemplate = false;
    bool isPrinting = false;
    bool isTestPrinting = false;
    bool loadFailed = false;
    std::optional<QString> errorMessage;
    int errorTick = 0;
    int printedTick = 0;
    // The labels the last full print sent.
    qint64 printedLabels = 0;
    bool operator==(const PriceTagPrintState&) const = default;

    // A template with a usable size, nothing printing and no layout loading.
    bool canPrint() const;
};

class PriceTagPrintBloc : public bloc::Cubit<PriceTagPrintState> {
public:
    static constexpr qint64 kMaxLabels = 1000;

    struct Deps {
        std::shared_ptr<LocalStorage> storage;
        std::shared_ptr<printing::PriceTagPrinter> printer;
        std::shared_ptr<PriceTagRepository> templates;
        std::shared_ptr<app_settings::AppSettingsRepository> settings;
        std::shared_ptr<PriceTagImageSource> images;
        QString assetsFolder;  // beside the program when empty
    };

    PriceTagPrintBloc(Deps deps, QList<PriceTagProductEntity> products, QString shopId, QObject* parent = nullptr);

    const QList<PriceTagProductEntity>& products() const { return products_; }
    const QString& shopId() const { return shopId_; }
    QString currency() const;
    const std::shared_ptr<PriceTagImageSource>& images() const { return deps_.images; }

    QCoro::Task<void> started();
    QCoro::Task<void> templateSelected(QString id);
    QCoro::Task<void> quantityModeChanged(PriceTagQuantityMode mode);
    void manualCountChanged(const QString& value);
    void previewIndexChanged(int index);
    QCoro::Task<void> testPrintRequested();
    QCoro::Task<void> printAllRequested();

    // The labels the current mode asks for; copies are summed without overflow and a count
    // that is no integer (or above what 64 bits hold) gives none.
    static QList<PriceTagPrintItem> resolvePrintItems(PriceTagQuantityMode mode, const QString& manualCount,
                                                      const QList<PriceTagProductEntity>& products, const QString& shopId);
    static qint64 totalLabels(const QList<PriceTagPrintItem>& items);
    // The labels the mode and count ask for in all, uncapped (saturating at what 64 bits hold):
    // what the preview counts and what "print all" holds against the limit.
    static qint64 requestedLabels(PriceTagQuantityMode mode, const QString& manualCount, const QList<PriceTagProductEntity>& products,
                                  const QString& shopId);
    qint64 labelsToPrint(const PriceTagPrintState& s) const;

private:
    QCoro::Task<void> selectTemplate(QString id);
    QCoro::Task<void> print(QList<PriceTagPrintItem> items, bool test);
    QCoro::Task<void> saveSettings(std::optional<QString> id, std::optional<PriceTagQuantityMode> mode);
    void emitError(const QString& message);
    template <class F>
    void update(F change) {
        auto s = state();
        change(s);
        emitState(std::move(s));
    }

    Deps deps_;
    QList<PriceTagProductEntity> products_;
    QString shopId_;
    int selectionCounter_ = 0;
};

}  // namespace tovix::price_tags
