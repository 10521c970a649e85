/*
 * Takes the user from a refused product to a single OutboundSyncConflictResolved event, or to
 * none. showProductConflictDialog opens the choice dialog first, then the edit form or a yes/no
 * question where the choice needs one, and adds the event to the controller at the very end. Every
 * dialog goes through runConflictDialog, which suspends the coroutine until the dialog closes. The
 * window and the controller may disappear during such a wait, so both are held as QPointer and
 * tested before use. What a dialog holds is copied out in its own signals, since it may no longer
 * exist once the wait is over.
 */
#include "features/debugging/presentation/product_conflict_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/debugging/presentation/outbound_sync_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>

namespace tovix {

namespace {

// The name becomes the object name, so a label can be found whatever language its text is in. Text
// can be selected with the mouse, so an error message or a SKU can be copied.
QLabel* conflictText(const QString& text, QWidget* parent, const char* name, const QString& style = QStringLiteral("font-size: 14px; color: #333333;")) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(style);
    return label;
}

// The translation key doubles as the object name. Keys must therefore stay unique within a dialog
// if its buttons are to be found by name.
CustomButton* conflictButton(const QString& key, bool primary, QWidget* parent) {
    auto* b = primary ? new CustomButton(tovix::tr(key), QColor(0x1F, 0x78, 0xFF), Qt::white, parent)
                      : new CustomButton(tovix::tr(key), QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD), parent);
    b->setObjectName(key);
    b->setMinimumHeight(40);
    b->setFontSize(14);
    // Strong focus puts the button in the Tab order, which the keyboard use of these dialogs
    // relies on.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// "cancel" and "confirm" at the foot of a question; the confirm button comes back.
CustomButton* addConflictConfirmActions(DebugDialogFrame* dialog) {
    auto* actions = new QHBoxLayout;
    auto* cancel = conflictButton(QStringLiteral("COMMON_CANCEL"), false, dialog);
    auto* confirm = conflictButton(QStringLiteral("COMMON_CONFIRM"), true, dialog);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    dialog->body()->addLayout(actions);
    // These two connections are how a question gets its answer: accept() raises the signal that
    // runConflictDialog turns into true, while reject() leaves its flag at false.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, &QDialog::accept);
    return confirm;
}

// Shows a dialog over `context` and whatever is open over it; `accepted` reads it as it is
// accepted, while it still exists. True when it was accepted.
QCoro::Task<bool> runConflictDialog(QPointer<QWidget> context, QDialog* dialog, std::function<void()> accepted = {}) {
    // This function owns the dialog from the call on. With no window to show it over, it deletes
    // the dialog here, so a caller must not touch its pointer after the wait.
    if (!context) {
        delete dialog;
        co_return false;
    }
    // The flag is shared between the coroutine and the signal handler, so it outlives the dialog
    // and can still be read after the dialog has gone.
    auto yes = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::accepted, dialog, [yes, accepted] {
        *yes = true;
        if (accepted) accepted();
    });
    // The context is used only before the suspension. Callers that need it afterwards have to test
    // their own pointer again.
    auto showing = showDialogCustom<bool>(topLayerOver(context.data()), dialog);
    co_await std::move(showing);
    co_return *yes;
}

// The strings are taken by value because a coroutine keeps its parameters in its frame, while a
// reference to a caller's temporary could dangle across the wait.
QCoro::Task<bool> confirmConflict(QPointer<QWidget> context, QString title, QString description) {
    const bool yes = co_await runConflictDialog(context, new ProductConflictConfirmDialog(title, description));
    co_return yes;
}

}  // namespace

// Returns the untranslated key, which conflictButton uses both for the text and for the object
// name. There is no default case, so a compiler that checks enum switches can point out a new
// resolution; a value outside the enum gives an empty string.
QString productConflictLabel(ProductConflictResolution resolution) {
    switch (resolution) {
    case ProductConflictResolution::retryUnchanged: return QStringLiteral("PRODUCT_CONFLICT_RETRY");
    case ProductConflictResolution::editedLocally: return QStringLiteral("PRODUCT_CONFLICT_EDIT");
    case ProductConflictResolution::acceptServerProduct: return QStringLiteral("PRODUCT_CONFLICT_ACCEPT");
    case ProductConflictResolution::deleteLocalProduct: return QStringLiteral("PRODUCT_CONFLICT_DELETE");
    }
    return {};
}

// Turns a blank field into "no value", which the edit path reads as "leave unchanged": "  AB-1 "
// gives "AB-1", and "   " gives none.
std::optional<QString> trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Looks only at direct dependencies on the product, among operations still unresolved, and leaves
// out the conflicting operation itself. With two operations of one kind and one of another, the
// total is 3 and the list reads like "A: 2, B: 1". QMap keeps the kinds in enum order, so the
// sentence doesn't depend on the order of the queue.
QString productDeletionImpact(const QList<OutboundQueueItem>& items, const OutboundQueueItem& conflict) {
    const QString product = conflict.operation.entityId;
    QMap<int, int> byKind;
    int total = 0;
    for (const OutboundQueueItem& item : items) {
        const OutboundOperation& op = item.operation;
        if (op.operationId == conflict.operation.operationId || !op.isUnresolved()) continue;
        // A flag rather than a count, so an operation that names the product in two dependencies
        // is still counted once.
        bool references = false;
        for (const auto& d : op.dependencies) {
            // asEntity gives null for a dependency that isn't on an entity, so it is tested before
            // its type and id are read.
            const auto* entity = d.asEntity();
            if (entity && entity->entityType == OutboundEntityType::product && entity->entityId == product) references = true;
        }
        if (!references) continue;
        ++byKind[int(op.kind)];
        ++total;
    }
    if (total == 0) return {};
    QStringList kinds;
    for (auto it = byKind.constBegin(); it != byKind.constEnd(); ++it) {
        kinds << outboundKindLabel(OutboundOperationKind(it.key())) + QStringLiteral(": ") + QString::number(it.value());
    }
    QString text = Translator::instance().tr(QStringLiteral("PRODUCT_CONFLICT_DELETE_CANCELS"), {QString::number(total), kinds.join(QStringLiteral(", "))});
    if (byKind.contains(int(OutboundOperationKind::orderCreate))) text += QLatin1Char('\n') + tovix::tr(QStringLiteral("PRODUCT_CONFLICT_DELETE_SALE_WARNING"));
    return text;
}

// Builds the message, the server's card if there is one, and a button for each resolution this
// item allows. The buttons_ list records what was offered, and both button() and choose() go by
// it.
ProductConflictChoiceDialog::ProductConflictChoiceDialog(const OutboundQueueItem& item, const std::optional<ProductConflictServerCard>& card,
                                                         QWidget* parent)
    : DebugDialogFrame(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_TITLE")), parent) {
    setObjectName(QStringLiteral("productConflictDialog"));
    setStyleSheet(QStringLiteral("#productConflictDialog { background: white; border-radius: 24px; }"));
    auto* content = new QWidget(this);
    content->setFixedWidth(460);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto& message = item.operation.lastErrorMessage;
    column->addWidget(conflictText(message ? *message : tovix::tr(QStringLiteral("PRODUCT_CONFLICT_FALLBACK")), content, "productConflictMessage"));
    if (card) {
        column->addWidget(conflictText(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_SERVER_CARD")), content, "PRODUCT_CONFLICT_SERVER_CARD",
                                       QStringLiteral("font-size: 14px; font-weight: 700; color: #333333;")));
        // A field the server's card lacks shows as an empty value after its label, so the layout
        // stays the same.
        const QString lines = card->name.value_or(QString()) + QLatin1Char('\n') + tovix::tr(QStringLiteral("PRODUCT_CONFLICT_FIELD_SKU")) +
                              QStringLiteral(": ") + card->sku.value_or(QString()) + QLatin1Char('\n') +
                              tovix::tr(QStringLiteral("PRODUCT_CONFLICT_FIELD_BARCODE")) + QStringLiteral(": ") + card->barcode.value_or(QString());
        column->addWidget(conflictText(lines, content, "productConflictServerCardText"));
    }
    // Explains why the delete button is absent; the loop below leaves it out under the same
    // condition, so the two must change together.
    if (item.heldByProductImport) {
        column->addWidget(conflictText(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_DELETE_HELD_BY_IMPORT")), content,
                                       "PRODUCT_CONFLICT_DELETE_HELD_BY_IMPORT", QStringLiteral("font-size: 13px; color: #EB5757;")));
    }
    body()->addWidget(content);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (auto r : {ProductConflictResolution::retryUnchanged, ProductConflictResolution::editedLocally, ProductConflictResolution::acceptServerProduct,
                   ProductConflictResolution::deleteLocalProduct}) {
        // Without a card there is no server product to take values from.
        if (r == ProductConflictResolution::acceptServerProduct && !card) continue;
        if (r == ProductConflictResolution::deleteLocalProduct && item.heldByProductImport) continue;
        // The first button made gets the primary colours, because buttons_ is still empty at that
        // point. retryUnchanged is first in the list and is never skipped, so it is the primary
        // one and also gets the focus below.
        auto* b = conflictButton(productConflictLabel(r), buttons_.isEmpty(), this);
        connect(b, &QAbstractButton::clicked, this, [this, r] { choose(r); });
        buttons_.append({r, b});
        actions->addWidget(b);
    }
    auto* close = conflictButton(QStringLiteral("PRODUCT_CONFLICT_CLOSE"), false, this);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    body()->addLayout(actions);
    if (!buttons_.isEmpty()) buttons_.front().second->setFocus();
}

CustomButton* ProductConflictChoiceDialog::button(ProductConflictResolution resolution) const {
    for (const auto& [r, b] : buttons_) {
        if (r == resolution) return b;
    }
    return nullptr;
}

// Ignores a resolution that isn't offered, so a call from code can't get past the conditions of
// the constructor. chosen_ must be set before accept(), because closing raises the finished signal
// in which showProductConflictDialog reads it.
void ProductConflictChoiceDialog::choose(ProductConflictResolution resolution) {
    if (!button(resolution)) return;
    chosen_ = resolution;
    accept();
}

// The server's values appear as placeholders, not as text. A field the user leaves alone therefore
// reads as empty and counts as unchanged, instead of sending the server's value back.
ProductConflictEditDialog::ProductConflictEditDialog(const std::optional<ProductConflictServerCard>& card, QWidget* parent)
    : DebugDialogFrame(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_EDIT_TITLE")), parent) {
    setObjectName(QStringLiteral("productConflictEditDialog"));
    setStyleSheet(QStringLiteral("#productConflictEditDialog { background: white; border-radius: 24px; }"));
    auto* content = new QWidget(this);
    content->setFixedWidth(460);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(conflictText(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_EDIT_DESCRIPTION")), content, "PRODUCT_CONFLICT_EDIT_DESCRIPTION"));
    // Adds a label and its input to the column and returns the input. It captures locals by
    // reference, so it may be used only inside this constructor.
    const auto field = [&](const char* label, const std::optional<QString>& hint) {
        column->addWidget(conflictText(tovix::tr(QString::fromLatin1(label)), content, label, QStringLiteral("font-size: 12px; color: #71717A;")));
        auto* edit = new QLineEdit(content);
        edit->setObjectName(QString::fromLatin1(label) + QStringLiteral("_field"));
        edit->setMinimumHeight(36);
        if (hint) edit->setPlaceholderText(*hint);
        column->addWidget(edit);
        return edit;
    };
    name_ = field("PRODUCT_CONFLICT_FIELD_NAME", card ? card->name : std::nullopt);
    sku_ = field("PRODUCT_CONFLICT_FIELD_SKU", card ? card->sku : std::nullopt);
    barcode_ = field("PRODUCT_CONFLICT_FIELD_BARCODE", card ? card->barcode : std::nullopt);
    body()->addWidget(content);
    addConflictConfirmActions(this);
    // Enter in any of the three fields confirms the form, just as the confirm button does.
    for (QLineEdit* e : {name_, sku_, barcode_}) connect(e, &QLineEdit::returnPressed, this, &QDialog::accept);
    name_->setFocus();
}

ProductConflictConfirmDialog::ProductConflictConfirmDialog(const QString& title, const QString& description, QWidget* parent)
    : DebugDialogFrame(title, parent) {
    setObjectName(QStringLiteral("productConflictConfirmDialog"));
    setStyleSheet(QStringLiteral("#productConflictConfirmDialog { background: white; border-radius: 24px; }"));
    auto* text = conflictText(description, this, "productConflictConfirmText");
    text->setFixedWidth(460);
    body()->addWidget(text);
    addConflictConfirmActions(this)->setFocus();
}

QCoro::Task<void> showProductConflictDialog(QPointer<OutboundSyncBloc> bloc, QPointer<QWidget> context, OutboundQueueItem item) {
    if (!context) co_return;
    const std::optional<ProductConflictServerCard> card = serverCard(item);
    auto* choice = new ProductConflictChoiceDialog(item, card);
    std::optional<ProductConflictResolution> resolution;
    // The choice is read while the dialog still exists. Capturing the local by reference works
    // because this coroutine stays suspended, with its frame alive, until the dialog has closed.
    // Closing without a choice leaves it empty, and the function ends below.
    QObject::connect(choice, &QDialog::finished, choice, [choice, &resolution] { resolution = choice->chosen(); });
    co_await runConflictDialog(context, choice);
    if (!resolution || !context) co_return;

    OutboundSyncConflictResolved event;
    event.operationId = item.operation.operationId;
    event.resolution = *resolution;
    switch (*resolution) {
    case ProductConflictResolution::retryUnchanged: break;
    case ProductConflictResolution::editedLocally: {
        auto* edit = new ProductConflictEditDialog(card);
        // Copies the fields at the moment of acceptance, for the same reason as the choice above.
        const bool confirmed = co_await runConflictDialog(context, edit, [edit, &event] {
            event.name = trimmedOrNull(edit->nameField()->text());
            event.sku = trimmedOrNull(edit->skuField()->text());
            event.barcode = trimmedOrNull(edit->barcodeField()->text());
        });
        // A confirmed form with all three fields blank corrects nothing, so no event is sent.
        if (!confirmed || !context || (!event.name && !event.sku && !event.barcode)) co_return;
        break;
    }
    case ProductConflictResolution::acceptServerProduct: {
        const bool yes = co_await confirmConflict(context, tovix::tr(QStringLiteral("PRODUCT_CONFLICT_ACCEPT_TITLE")),
                                                  tovix::tr(QStringLiteral("PRODUCT_CONFLICT_ACCEPT_DESCRIPTION")));
        if (!yes || !context) co_return;
        // Sends the values of the card the user has just seen; a field missing from the card stays
        // empty in the event.
        event.name = card ? card->name : std::nullopt;
        event.sku = card ? card->sku : std::nullopt;
        event.barcode = card ? card->barcode : std::nullopt;
        break;
    }
    case ProductConflictResolution::deleteLocalProduct: {
        QString description = tovix::tr(QStringLiteral("PRODUCT_CONFLICT_DELETE_DESCRIPTION"));
        // The impact is worked out from the items loaded now, before the question is asked. If the
        // controller has gone, the question appears without it.
        if (bloc) {
            const QString impact = productDeletionImpact(bloc->state().items, item);
            if (!impact.isEmpty()) description += QStringLiteral("\n\n") + impact;
        }
        const bool yes = co_await confirmConflict(context, tovix::tr(QStringLiteral("PRODUCT_CONFLICT_DELETE_TITLE")), description);
        if (!yes) co_return;
        // Set on this path only, once the user has confirmed the text that lists the operations
        // affected.
        event.cancelDependentTransactions = true;
        break;
    }
    }
    // The controller may have gone while a dialog was open; the decision is then dropped.
    if (bloc) bloc->add(std::move(event));
}

}  // namespace tovix
