// The cart side of the sale controller: scans, lines, line and receipt discounts, sellers and
// returns. Every handler here runs inside the cart chain (one at a time, in arrival order).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/helpers/sale_helpers.h"
#include "features/sale/data/datasources/sale_db_client.h"

#include <cmath>

namespace tovix::sale {

namespace {

const QString kPercentage = QStringLiteral("PERCENTAGE");
const QString kCurrency = QStringLiteral("CURRENCY");
const QString kTovixPayPaymentTypeId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");

bool permissionActive(const PermissionMap& permissions, const QString& slug) {
    auto it = permissions.constFind(slug);
    return it != permissions.constEnd() && it->isActive.value_or(false);
}

const SaleOrderItemEntity* lineOf(const SaleOrderEntity& order, const QString& productId) {
    if (const auto* line = order.items.find(productId)) return line;
    return order.duplicateItems.find(productId);
}

double num(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

}  // namespace

// ---- adding by barcode ----

QCoro::Task<void> SaleBloc::onAddByBarcode(AddByBarcode event, Emitter emit) {
    const QString code = event.barcode;
    if (code.trimmed().isEmpty()) co_return;
    std::exception_ptr failure;
    try {
        const SaleState& st = emit.state();
        const QString shopId = st.user.currentShopId.value_or(QString());
        const QString orderId = st.order.orderId.value_or(QString());

        auto mainLookup = deps_.lookup->getByBarcode(code, shopId);
        const QList<SaleProductEntity> mainList = co_await emit.await(std::move(mainLookup));
        auto appLookup = deps_.lookup->getApplication(kScalesApplicationId);
        const ApplicationEntity scalesApp = co_await emit.await(std::move(appLookup));
        const bool scalesActive = scalesApp.isCompanyStatusActive;
        const ScaleInfo reading = tovix::SaleHelpers::getScaleInfosFromScaleBarcode(code);
        const double readQuantity = reading.quantity.toDouble();
        const bool useScaleQuantity = mainList.isEmpty() || (mainList.size() == 1 && mainList.first().scalePlu.value_or(0) >= 1);

        QList<SaleProductEntity> candidates;
        auto appendNew = [&candidates](const QList<SaleProductEntity>& products) {
            for (const auto& p : products) {
                const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const SaleProductEntity& c) { return c.id == p.id; });
                if (!seen) candidates.append(p);
            }
        };
        std::optional<SaleScanResult> scaleHit;
        if (reading.isScaleBarcode && scalesActive) {
            auto scaleLookup = deps_.lookup->searchByScaleCode(orderId, reading.plu, readQuantity, shopId);
            scaleHit = co_await emit.await(std::move(scaleLookup));
            appendNew(scaleHit->products);
        }
        auto byMainLookup = deps_.lookup->searchByBarcode(code, orderId, shopId);
        const SaleScanResult byMain = co_await emit.await(std::move(byMainLookup));
        auto byAdditionalLookup = deps_.lookup->searchByAdditionalBarcode(code, orderId, shopId);
        const SaleScanResult byAdditional = co_await emit.await(std::move(byAdditionalLookup));
        appendNew(byMain.products);
        appendNew(byAdditional.products);

        auto sameBarcode = [&emit](QList<SaleProductEntity> products) {
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::failure;
            s.hasProductsWithSameBarcode = true;
            s.productsWithSameBarcode = std::move(products);
            emit(std::move(s));
        };

        if (candidates.size() >= 2) {
            sameBarcode(candidates);
            co_return;
        }
        if (candidates.size() == 1) {
            if (scaleHit && !scaleHit->products.isEmpty()) {
                const SaleOrderItemEntity line = scaleHit->item.value_or(SaleOrderItemEntity{});
                const QString productId = line.productId.value_or(QString());
                AddItemEvent add;
                add.productId = productId;
                add.measurementValue = num(line.measurementValue) + readQuantity;
                add.availableAmount = num(availableAmounts_.value(productId));
                add.freePrice = line.freePrice;
                if (line.price) add.price = line.price->toDouble();
                add.sortByLastAdd = true;
                auto adding = onAddItem(add, emit);  // named: see async.h
                co_await std::move(adding);
                co_return;
            }
            const SaleOrderItemEntity line = (!byMain.products.isEmpty() ? byMain.item : byAdditional.item).value_or(SaleOrderItemEntity{});
            const QString productId = line.productId.value_or(QString());
            const auto* stored = emit.state().order.items.find(productId);
            const bool hasCodes = stored && stored->markingCodes && !stored->markingCodes->isEmpty();
            const bool isMarked = line.product && line.product->isMarked.value_or(false);
            if ((emit.state().eposEnabled || hasCodes) && isMarked) {
                auto s = emit.state();
                s.errorMessage = QStringLiteral("marked_product");
                s.markedProduct = candidates.first();
                emit(s);
                s.errorMessage.clear();
                emit(std::move(s));
                co_return;
            }
            AddItemEvent add;
            add.productId = productId;
            add.measurementValue = num(line.measurementValue) + ((reading.isScaleBarcode && useScaleQuantity) ? readQuantity : 1.0);
            add.availableAmount = num(availableAmounts_.value(productId));
            if (line.product) add.isMarked = line.product->isMarked;
            add.freePrice = line.freePrice;
            if (line.price) add.price = line.price->toDouble();
            add.sortByLastAdd = true;
            auto adding = onAddItem(add, emit);  // named: see async.h
                co_await std::move(adding);
            co_return;
        }

        auto anyLookup = deps_.lookup->getByAnyBarcode(code, shopId);
        const QList<SaleProductEntity> anyList = co_await emit.await(std::move(anyLookup));
        if (anyList.size() >= 2) {
            sameBarcode(anyList);
            co_return;
        }
        if (anyList.size() == 1) {
            const auto& product = anyList.first();
            const QString productId = product.id.value_or(QString());
            const auto* stored = emit.state().order.items.find(productId);
            AddItemEvent add;
            add.productId = productId;
            add.measurementValue = (stored ? num(stored->measurementValue) : 0.0) + 1.0;
            add.availableAmount = product.totalActiveMeasurementValue.value_or(0);
            add.isMarked = product.isMarked;
            add.sortByLastAdd = true;
            auto adding = onAddItem(add, emit);  // named: see async.h
                co_await std::move(adding);
            co_return;
        }

        const SaleState& now = emit.state();
        const bool canCreate = permissionActive(now.permissions, QStringLiteral("product-create"));
        const bool online = deps_.storage ? deps_.storage->internetConnection() : true;
        const bool canLink = permissionActive(now.permissions, QStringLiteral("product-edit")) && now.multipleBarcodesEnabled && online;
        const bool quickCreate = deps_.quickCreateProductEnabled && deps_.quickCreateProductEnabled();
        auto s = now;
        s.orderActionStatus = SubmissionStatus::failure;
        if (quickCreate && now.gs1Enabled && (canCreate || canLink)) {
            s.createProductBarcode = code;
        } else {
            s.errorMessage = tovix::tr(QStringLiteral("PRODUCT_DOES_NOT_EXIST_IN_CATALOG"));
        }
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    Log::e(QStringLiteral("add by barcode error"), failure);
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    emit(std::move(s));
}

// ---- adding and clearing lines ----

QCoro::Task<void> SaleBloc::onAddItem(AddItemEvent event, Emitter emit) {
    {
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    availableAmounts_[event.productId] = event.availableAmount;
    const bool allowNegative = deps_.storage ? deps_.storage->allowNegativeBalance() : false;
    Log::d(QStringLiteral("_onAddItem: productId=%1, measurementValue=%2, availableAmount=%3, allowNegativeBalance=%4")
               .arg(event.productId)
               .arg(event.measurementValue)
               .arg(event.availableAmount)
               .arg(allowNegative ? QStringLiteral("true") : QStringLiteral("false")));
    std::exception_ptr failure;
    try {
        std::optional<double> price = event.price;
        std::optional<DiscountLimitNotice> pending;
        const bool freePrice = event.freePrice.value_or(false);
        if (freePrice && price && *price > 0) {
            auto checking = checkFreePrice(event.productId, *price, emit);
            const DiscountLimitDecision decision = co_await emit.await(std::move(checking));
            if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
                auto s = emit.state();
                s.orderActionStatus = SubmissionStatus::success;
                s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
                emit(std::move(s));
                co_return;
            }
            if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
                price = cut->value;
                pending = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
            }
        }
        const SaleState& st = emit.state();
        const auto* existing = st.order.items.find(event.productId);
        const bool wholesale = existing && existing->usedWholesalePrice ? *existing->usedWholesalePrice : st.wholesaleSwitch;
        QString sellerId = st.selectedSeller.id.value_or(QString());
        if (!st.selectedSeller.id) sellerId = deps_.storage ? deps_.storage->userId() : QString();
        const QString orderId = st.order.orderId.value_or(QString());
        auto adding = deps_.sales->addItem(allowNegative, event.codes.value_or(QStringList()), event.measurementValue, orderId, price,
                                           availableAmounts_, event.productId, sellerId, freePrice, wholesale);
        const SaleOrderEntity answer = co_await emit.await(std::move(adding));
        Log::d(QStringLiteral("_onAddItem success: items.length=%1").arg(answer.items.size()));

        if (emit.state().hasTotalDiscount && freePrice && price.value_or(0) > 0) {
            auto clearing = deps_.sales->clearOrderTotalDiscount(orderId, availableAmounts_);
            const SaleOrderEntity cleared = co_await emit.await(std::move(clearing));
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::success;
            s.order = mergedOrder(s.order, cleared, event.productId, event.sortByLastAdd);
            s.hasTotalDiscount = false;
            s.totalDiscount = 0;
            s.totalDiscountType.clear();
            s.discountLimitNotice = pending;
            emit(std::move(s));
            co_return;
        }
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::success;
        s.order = mergedOrder(s.order, answer, event.productId, event.sortByLastAdd);
        if (pending) s.discountLimitNotice = pending;
        emit(std::move(s));

        const SaleState& now = emit.state();
        if (now.hasTotalDiscount || now.totalDiscountType == kPercentage) {
            const bool empty = now.order.items.isEmpty();
            add(SetTotalDiscountEvent{empty ? kPercentage : now.totalDiscountType, empty ? 0.0 : now.totalDiscount.toDouble(), true,
                                      ChequeDiscountTrigger::cartChanged});
        }
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const NotEnoughProduct& e) {
        Log::d(QStringLiteral("_onAddItem caught: type=NotEnoughProduct, message=") + e.message);
        if (deps_.sendAnalytics) deps_.sendAnalytics(QStringLiteral("new_sale_not_enough_product"));
        message = Translator::instance().tr(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK"), {},
                                            {{QStringLiteral("value"), e.available.value_or(QString())}});
    } catch (const net::DbException& e) {
        Log::d(QStringLiteral("_onAddItem caught: type=DbException, message=") + e.message);
        message = e.message;
    } catch (...) {
        message = net::errorMessage(failure);
        Log::d(QStringLiteral("_onAddItem caught: message=") + message);
    }
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = message;
    emit(std::move(s));
}

QCoro::Task<void> SaleBloc::onClearItems(ClearItemsEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto clearing = deps_.sales->clearItems(event.orderId.value_or(QString()));
        const SaleOrderEntity answer = co_await emit.await(std::move(clearing));
        auto s = emit.state();
        SaleOrderEntity emptied = answer;
        emptied.items = SaleItems{};
        s.order = mergedOrder(s.order, emptied);
        s.selectedSeller = emptyUser();
        s.sellers.clear();
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure, false);
}

// ---- discounts ----

double SaleBloc::baseUnitPrice(const SaleOrderItemEntity& line) {
    if (!line.freePrice.value_or(false)) return num(line.price);
    double chosen = 0;
    if (line.product) {
        const double wholesale = line.product->wholesalePrice.value_or(0);
        chosen = line.usedWholesalePrice.value_or(false) && wholesale > 0 ? wholesale : line.product->retailPrice.value_or(0);
    }
    return chosen > 0 ? chosen : num(line.price);
}

double SaleBloc::discountBaseSum() const {
    double sum = 0;
    for (const auto* items : {&state().order.items, &state().order.duplicateItems}) {
        for (const auto& [key, line] : *items) sum += baseUnitPrice(line) * num(line.measurementValue);
    }
    return sum;
}

bool SaleBloc::isDiscountLimitBypassed(const SaleState& s) const { return permissionActive(s.permissions, QStringLiteral("discount-limit")); }

bool SaleBloc::isDiscountLimitEnforced(const SaleState& s) const {
    return s.discountLimitSettings && s.discountLimitSettings->discountLimitEnabled && !isDiscountLimitBypassed(s);
}

int SaleBloc::retailPrecision() const { return deps_.storage ? int(deps_.storage->retailPrecision()) : 0; }

DiscountLimitNotice SaleBloc::newDiscountLimitNotice(DiscountLimitViolation violation, QStringList names) {
    return DiscountLimitNotice{++discountLimitNoticeSequence_, violation, std::move(names)};
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkItemDiscount(QString productId, QString unit, double value, Emitter emit) {
    if (!isDiscountLimitEnforced(emit.state()) || !deps_.discountLimits) co_return DiscountLimitDecision{DiscountAllowed{}};
    auto reading = deps_.discountLimits->getPriceBases(QStringList{productId});
    const auto bases = co_await emit.await(std::move(reading));
    auto it = bases.constFind(productId);
    if (it == bases.constEnd()) co_return DiscountLimitDecision{DiscountAllowed{}};
    DiscountPriceBasis basis = *it;
    const SaleState& st = emit.state();
    if (const auto* line = lineOf(st.order, productId); line && line->usedWholesalePrice.value_or(false)) basis.retailPrice = baseUnitPrice(*line);
    const auto settings = *st.discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkItemDiscount(basis, retailPrecision(), settings, discountValueKindOf(unit), value);
    co_return decision;
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkChequeDiscount(QString unit, double value, Emitter emit) {
    if (!isDiscountLimitEnforced(emit.state()) || !deps_.discountLimits) co_return DiscountLimitDecision{DiscountAllowed{}};
    QList<SaleOrderItemEntity> eligible;
    QStringList ids;
    for (const auto* items : {&emit.state().order.items, &emit.state().order.duplicateItems}) {
        for (const auto& [key, line] : *items) {
            if (num(line.returnedMeasurementValue) == 0 && num(line.measurementValue) > 0) {
                eligible.append(line);
                ids.append(line.productId.value_or(QString()));
            }
        }
    }
    auto reading = deps_.discountLimits->getPriceBases(ids);
    const auto bases = co_await emit.await(std::move(reading));
    QList<DiscountLimitLine> lines;
    for (const auto& line : eligible) {
        auto it = bases.constFind(line.productId.value_or(QString()));
        if (it == bases.constEnd()) continue;
        lines.append(DiscountLimitLine{*it, baseUnitPrice(line), num(line.measurementValue)});
    }
    const auto settings = *emit.state().discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkChequeDiscount(DiscountValueKind::percentage, lines, retailPrecision(), settings,
                                                             discountValueKindOf(unit), value);
    co_return decision;
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkFreePrice(QString productId, double price, Emitter emit) {
    const SaleState& st = emit.state();
    if (!st.discountLimitSettings || !st.discountLimitSettings->freePriceLimit || isDiscountLimitBypassed(st) || !deps_.discountLimits) {
        co_return DiscountLimitDecision{DiscountAllowed{}};
    }
    auto reading = deps_.discountLimits->getPriceBases(QStringList{productId});
    const auto bases = co_await emit.await(std::move(reading));
    auto it = bases.constFind(productId);
    if (it == bases.constEnd()) co_return DiscountLimitDecision{DiscountAllowed{}};
    const DiscountPriceBasis basis = *it;
    const auto settings = *emit.state().discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkFreePrice(basis, retailPrecision(), settings, price);
    co_return decision;
}

QCoro::Task<void> SaleBloc::onSetDiscount(SetDiscountEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        QString unit = event.discountUnit;
        double value = event.discountValue;
        const SaleState& st = emit.state();
        if (const auto* line = lineOf(st.order, event.productId);
            line && unit == kCurrency && isDiscountLimitEnforced(st) && line->usedWholesalePrice.value_or(false)) {
            const double base = baseUnitPrice(*line);
            if (value > 0 && value <= base) {
                value = base > 0 ? (1 - value / base) * 100 : 0;
                unit = kPercentage;
            }
        }
        std::optional<DiscountLimitNotice> notice;
        if (unit == kPercentage || unit == kCurrency) {
            auto checking = checkItemDiscount(event.productId, unit, value, emit);
            const DiscountLimitDecision decision = co_await emit.await(std::move(checking));
            if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
                auto s = emit.state();
                s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
                emit(std::move(s));
                co_return;
            }
            if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
                notice = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
                if (unit == kPercentage) {
                    value = cut->value;
                } else {
                    const auto* line = lineOf(emit.state().order, event.productId);
                    if (!line) {
                        auto s = emit.state();
                        s.discountLimitNotice = notice;
                        emit(std::move(s));
                        co_return;
                    }
                    const double base = baseUnitPrice(*line);
                    if (cut->value < base) {
                        value = cut->value;
                    } else {
                        value = base > 0 ? (1 - event.discountValue / base) * 100 : 0;
                        const double limit = emit.state().discountLimitSettings ? emit.state().discountLimitSettings->productDiscountLimit : 0;
                        if (limit > 0 && value > limit) value = limit;
                        if (value < 0) value = 0;
                        unit = kPercentage;
                    }
                }
            }
        }
        if (emit.state().hasTotalDiscount) {
            auto clearing = setTotalDiscount(SetTotalDiscountEvent{kPercentage, 0, false, ChequeDiscountTrigger::manual}, emit);
            co_await std::move(clearing);
            if (deps_.storage) {
                auto storing = deps_.storage->setDiscountUnit(kPercentage);
                co_await emit.await(std::move(storing));
            }
        }
        auto setting = deps_.sales->setDiscount(unit, value, emit.state().order.orderId.value_or(QString()), availableAmounts_, event.productId);
        const SaleOrderEntity answer = co_await emit.await(std::move(setting));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        if (notice) s.discountLimitNotice = notice;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

QCoro::Task<void> SaleBloc::setTotalDiscount(SetTotalDiscountEvent event, Emitter emit) {
    const QString unit = event.discountUnit;
    double value = event.discountValue;
    const bool active = unit == kPercentage ? value > 0 : value < discountBaseSum();
    std::optional<DiscountLimitNotice> notice;
    bool raiseToken = false;
    if (active) {
        DiscountLimitDecision decision;
        try {
            auto checking = checkChequeDiscount(unit, value, emit);
            decision = co_await emit.await(std::move(checking));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            if (!emit.isDone()) reportError(std::current_exception());
            co_return;
        }
        const bool allowed = std::holds_alternative<DiscountAllowed>(decision);
        if (!allowed && event.trigger == ChequeDiscountTrigger::cartChanged) {
            auto clearing = setTotalDiscount(SetTotalDiscountEvent{kPercentage, 0, false, ChequeDiscountTrigger::manual}, emit);
            co_await std::move(clearing);
            auto s = emit.state();
            s.discountLimitNotice = newDiscountLimitNotice(DiscountLimitViolation::chequeDiscountReset, {});
            emit(std::move(s));
            co_return;
        }
        if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
            auto s = emit.state();
            s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
            s.totalDiscountSyncToken += 1;
            emit(std::move(s));
            co_return;
        }
        if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
            value = cut->value;
            notice = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
            raiseToken = true;
        }
    }
    const bool userEntered = active ? true : event.isUserEntered;
    std::exception_ptr failure;
    try {
        auto writing = deps_.sales->setTotalDiscount(unit, value, active, emit.state().order.orderId.value_or(QString()), availableAmounts_,
                                                     userEntered);
        const SaleOrderEntity answer = co_await emit.await(std::move(writing));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        s.hasTotalDiscount = active;
        s.totalDiscount = active ? value : 0.0;
        s.totalDiscountType = userEntered ? unit : QString();
        s.discountUnit = unit;
        if (notice) s.discountLimitNotice = notice;
        if (raiseToken) s.totalDiscountSyncToken += 1;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

// ---- sellers ----

QCoro::Task<void> SaleBloc::onChangeSeller(ChangeSellerEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto changing = deps_.sales->changeSeller(event.newSellerId, event.oldSellerId, emit.state().order.orderId.value_or(QString()),
                                                  availableAmounts_);
        const SaleOrderEntity answer = co_await emit.await(std::move(changing));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

// ---- returns ----

bool SaleBloc::isFullyPaidByTovixPay(const OrderEntity& order) {
    if (order.debt && order.debt->amount.value_or(0) > 0) return false;
    if (!order.orderDetail) return false;
    if (order.orderDetail->loyaltyPayment.value_or(0) > 0) return false;
    const auto payments = order.orderDetail->orderPayments.value_or(QList<OrderPaymentEntity>{});
    if (payments.isEmpty()) return false;
    return std::all_of(payments.begin(), payments.end(), [](const OrderPaymentEntity& p) {
        return p.companyPaymentType && p.companyPaymentType->paymentTypeId == kTovixPayPaymentTypeId;
    });
}

bool SaleBloc::canExchangeReturnItems(const SaleItems& lines, const OrderEntity& parent, bool cashboxHasEpos) {
    if (isFullyPaidByTovixPay(parent)) return false;
    if (!cashboxHasEpos) return true;
    for (const auto& [key, line] : lines) {
        if (!line.product || !line.product->customFields) continue;
        for (const auto& field : *line.product->customFields) {
            const auto name = field.customFieldSystemName.value_or(QString());
            if ((name == QLatin1String("CLASS_CODE") || name == QLatin1String("PACKAGE_CODE_OFD")) &&
                !field.customFieldValue.value_or(QString()).isEmpty()) {
                return false;
            }
        }
    }
    return true;
}

namespace {
double totalPriceReturnItems(const SaleItems& lines) {
    double sum = 0;
    for (const auto& [key, line] : lines) sum += num(line.totalPrice);
    return -sum;
}
}  // namespace

QCoro::Task<void> SaleBloc::onReturnOrder(ReturnOrderEvent event, Emitter emit) {
    for (const auto& line : event.returnItems) availableAmounts_[line.productId.value_or(QString())] = line.measurementValue.value_or(0);
    const QString parentId = event.order.id.value_or(QString());
    std::exception_ptr failure;
    try {
        auto reading = deps_.sales->getReturnedDebtAmount(parentId);
        const double returned = co_await emit.await(std::move(reading));
        const double parentDebt = event.order.debt ? event.order.debt->amount.value_or(0) : 0;
        returnDebtAmount_ = parentDebt - returned > 0 ? parentDebt - returned : 0;

        SaleItems mapped;
        SaleOrderEntity order = emit.state().order;
        if (deps_.isGrocerySale) {
            QList<OrderItemEntity> lines;
            for (auto line : event.returnItems) {
                const auto codes = event.labels.value(line.productId.value_or(QString()));
                const double sold = line.measurementValue.value_or(0);
                if (!codes.isEmpty()) {
                    const double perUnit = line.totalPrice.value_or(0) / (line.measurementValue ? sold : 1.0);
                    line.returnedMeasurementValue = double(codes.size());
                    line.totalPrice = perUnit * double(codes.size());
                    line.markingCodes = codes;
                } else {
                    line.returnedMeasurementValue = sold;
                }
                line.measurementValue = 0;
                lines.append(line);
            }
            mapped = mapOrderItemToEntity(lines, availableAmounts_, true);
            order.totalPrice = totalPriceReturnItems(mapped);
            order.orderNumber = event.order.orderNumber;
            order.orderType = QStringLiteral("RETURN");
        } else {
            auto creating = deps_.sales->returnOrder(event.cashBoxId, event.returnItems, event.labels, parentId, event.shopId);
            const ReturnOrderResult result = co_await emit.await(std::move(creating));
            mapped = mapOrderItemToEntity(result.returnItems, availableAmounts_, true);
            order.orderId = result.order.orderId;
            order.orderNumber = result.order.orderNumber;
            order.orderType = result.order.orderType;
            order.totalPrice = totalPriceReturnItems(mapped);
        }
        auto s = emit.state();
        s.order = std::move(order);
        s.returnItems = mapped;
        s.returnOrder = event.order;
        if (event.order.eposInfo) s.eposInfo = event.order.eposInfo;
        s.canExchange = canExchangeReturnItems(mapped, event.order, s.cashboxHasEpos);
        s.selectedSeller = emptyUser();
        s.sellers.clear();
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    returnDebtAmount_ = 0;
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    s.order.totalPrice = 0;
    s.customer = CustomerEntity{};
    s.returnOrder = OrderEntity{};
    s.returnItems = SaleItems{};
    emit(std::move(s));
}

QCoro::Task<void> SaleBloc::onPutReturnItem(PutReturnItemEvent event, Emitter emit) {
    if (isFullyPaidByTovixPay(emit.state().returnOrder)) {
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::failure;
        s.errorMessage = tovix::tr(QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY"));
        emit(std::move(s));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto putting = deps_.sales->putReturnItem(event.amount, emit.state().order.orderId.value_or(QString()), event.productId);
        const ReturnItemsResult result = co_await emit.await(std::move(putting));
        std::optional<SaleItems> mapped;
        try {
            mapped = mapOrderItemToEntity(result.returnItems, availableAmounts_, true);
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("put return item error"), e);
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::failure;
            s.errorMessage = QStringLiteral("put return item error: ") + QString::fromUtf8(e.what());
            emit(std::move(s));
            co_return;
        }
        auto s = emit.state();
        s.order.totalPrice = result.totalPrice ? Number(*result.totalPrice) : Number(totalPriceReturnItems(*mapped));
        s.returnItems = *mapped;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused store write shows its error too; the lines stay as they were.
    failAction(emit, failure);
}

}  // namespace tovix::sale
