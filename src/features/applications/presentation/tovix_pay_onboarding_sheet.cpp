/*
 * Draws the setup sheet from the states of its bloc and sends what the user does back as events.
 * Every state goes through render, which updates the pills, the shown step, both models, the
 * fiscal fields, the error and the bottom button, and keeps the state in shown_ for later
 * comparison. The models hold copies of that state and do not change it themselves: a tap or a
 * keystroke becomes an event, and the new value returns with the next state. In the ids table a
 * keystroke goes from the editor through the delegate and the model's setData to the bloc, then
 * back through setRows.
 */
#include "features/applications/presentation/tovix_pay_onboarding_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/parts/loaders.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tovix::applications {

namespace {

QString stepLabelOf(TovixPayOnboardingStep step) {
    switch (step) {
    case TovixPayOnboardingStep::shops:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_STEP_SHOPS");
    case TovixPayOnboardingStep::integrations:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_STEP_IDS");
    case TovixPayOnboardingStep::fiscalization:
        break;
    }
    // Reached by fiscalization, the one case that leaves the switch.
    return QStringLiteral("APPLICATIONS_TOVIX_PAY_STEP_FISCAL");
}

QString idHintKeyOf(TovixPayIntegrationField field) {
    switch (field) {
    case TovixPayIntegrationField::paymeId:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_PAYME_ID_HINT");
    case TovixPayIntegrationField::paymeSecret:
        return QStringLiteral("APPLICATIONS_TOVIX_PAY_PAYME_SECRET_HINT");
    case TovixPayIntegrationField::clickUzumId:
        break;
    }
    return QStringLiteral("APPLICATIONS_TOVIX_PAY_INTEGRATION_ID_HINT");
}

QStringList chosenIdsOf(const TovixPayOnboardingState& s) {
    QStringList ids;
    // The ids come in row order, which is the order of choosing. render compares these lists, so
    // the same shops in another order count as a change.
    for (const auto& r : s.rows) ids << r.shopId;
    return ids;
}

// A label followed by a question mark whose tooltip is the hint.
QLabel* hintedLabel(const QString& labelKey, const QString& hintKey, QWidget* parent) {
    auto* label = new QLabel(tovix::tr(labelKey) + QStringLiteral("  Ⓘ"), parent);
    // The sheet's style sheet selects by object name, so this name gives the label its font.
    label->setObjectName(QStringLiteral("onboardingLabel"));
    label->setToolTip(tovix::tr(hintKey));
    return label;
}

// Rule of every field fed from the state: take the state's text only when it differs, so the
// cursor stays where the user types.
void takeUp(CustomTextField* field, const QString& value) {
    if (field->input()->text() == value) return;
    // QLineEdit::setText does not emit textEdited, so text taken from the state into an id editor
    // is not committed back as if it had been typed.
    field->input()->setText(value);
    field->input()->setCursorPosition(int(value.size()));
}

}  // namespace

// ---- shops drop-down ----

void OnboardingShopsModel::setState(const TovixPayOnboardingState& state) {
    // A reset makes the view forget its current row, so render calls this just when the shops or
    // the choice have changed.
    beginResetModel();
    shops_ = state.shops;
    chosen_ = chosenIdsOf(state);
    endResetModel();
}

// Row 0 is the row for all shops, so shop i sits in row i + 1: three shops give four rows. A valid
// parent has no children, as the list is flat.
int OnboardingShopsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shops_.size()) + 1; }

QVariant OnboardingShopsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.row() == 0) {
        if (role == Qt::DisplayRole) return tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_ALL_SHOPS"));
        // Ticked when as many shops are chosen as exist. Without the test for an empty list, 0 of
        // 0 would show as ticked.
        if (role == Qt::CheckStateRole) return !shops_.isEmpty() && chosen_.size() == shops_.size() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const ShopEntity& shop = shops_[index.row() - 1];
    if (role == Qt::DisplayRole) return shop.name.value_or(QString());
    if (role == Qt::CheckStateRole) return chosen_.contains(shop.id.value_or(QString())) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// Works out the ids that a tap leads to and leaves the model alone; the ticks move when the bloc's
// next state reaches setState. Example with shops A, B, C and A chosen: row 2 gives A, B; row 0
// gives A, B, C; row 0 with all three chosen gives none.
QStringList OnboardingShopsModel::selectionAfterTap(int row) const {
    if (row == 0) {
        if (!shops_.isEmpty() && chosen_.size() == shops_.size()) return {};
        QStringList all;
        for (const auto& s : shops_) all << s.id.value_or(QString());
        return all;
    }
    QStringList next = chosen_;
    const QString id = shops_.value(row - 1).id.value_or(QString());
    if (next.contains(id)) {
        next.removeAll(id);
    } else {
        // A new id goes to the end, so the ids table lists shops in the order they were ticked,
        // while the row for all shops puts them in list order.
        next << id;
    }
    return next;
}

// ---- provider ids table ----

OnboardingIdsModel::OnboardingIdsModel(std::function<void(QString, TovixPayIntegrationField, QString)> changed, QObject* parent)
    : QAbstractTableModel(parent), changed_(std::move(changed)) {}

void OnboardingIdsModel::setRows(const QList<TovixPayOnboardingRow>& rows) {
    // Each keystroke comes back here through the bloc. While the shops are the same and in the
    // same order, cells are updated one by one, because a model reset would close the editor the
    // user is typing in.
    const bool sameShops = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(), [](const auto& a, const auto& b) { return a.shopId == b.shopId; });
    if (!sameShops) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        // Copied before the row is overwritten, since the loop below needs the old values to find
        // the changed cells. The new row has to be in place before the signal, because views read
        // data() again while handling it.
        const TovixPayOnboardingRow before = rows_[i];
        rows_[i] = rows[i];
        // Column 0 holds the shop name and has no field, so the id columns are 1 to 3. A change in
        // the marks signals all three, as the set belongs to the whole row.
        for (int c = 1; c < 4; ++c) {
            const auto field = fieldOf(c);
            if (before.valueOf(field) != rows[i].valueOf(field) || before.invalidFields != rows[i].invalidFields) {
                // One signal per cell: the view refreshes an open editor only when the changed
                // range is a single cell.
                Q_EMIT dataChanged(index(i, c), index(i, c));
            }
        }
    }
}

int OnboardingIdsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
// The shop name and the three id fields.
int OnboardingIdsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant OnboardingIdsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const TovixPayOnboardingRow& row = rows_[index.row()];
    // The name column answers just the display role, so it has no edit value, colour or mark.
    if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(row.shopName) : QVariant();
    const auto field = fieldOf(index.column());
    const QString value = row.valueOf(field);
    switch (role) {
    case Qt::EditRole:
        // The plain value, the secret included. Editors and the apply-to-all code read this role,
        // because the display text may be a placeholder or bullets.
        return value;
    case Qt::DisplayRole:
        // An empty cell displays its placeholder as text, and the foreground role below turns it
        // grey to tell it from a value.
        if (value.isEmpty()) return tovix::tr(placeholderKeyOf(field));
        // The secret is typed and shown hidden.
        return field == TovixPayIntegrationField::paymeSecret ? QString(value.size(), QChar(0x2022)) : value;
    case Qt::ForegroundRole:
        return value.isEmpty() ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x22, 0x22, 0x22);
    case Qt::UserRole:
        // True when the last check refused this field; the delegate reads it for the editor's
        // error look and for the red frame.
        return row.invalidFields.count(field) > 0;
    default:
        return {};
    }
}

// Does not write rows_: the value goes to the callback, and the cell changes when the bloc's state
// comes back through setRows, which also emits dataChanged.
bool OnboardingIdsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() == 0) return false;
    const TovixPayOnboardingRow& row = rows_[index.row()];
    // An unchanged value must not be sent. The bloc clears a row's marks on each id event, so
    // merely opening and leaving a refused cell would otherwise wipe its red frame.
    if (row.valueOf(fieldOf(index.column())) == value.toString()) return false;
    if (changed_) changed_(row.shopId, fieldOf(index.column()), value.toString());
    return true;
}

Qt::ItemFlags OnboardingIdsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The name column can be selected but not edited, which also keeps the edit triggers from
    // opening an editor there.
    return index.column() == 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant OnboardingIdsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers get nothing; the vertical header is hidden. The id columns add a hint as a
    // tooltip, the name column does not.
    if (orientation != Qt::Horizontal || section < 0 || section > 3) return {};
    if (section == 0) return role == Qt::DisplayRole ? QVariant(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOP"))) : QVariant();
    const auto field = fieldOf(section);
    if (role == Qt::DisplayRole) return tovix::tr(labelKeyOf(field)) + QStringLiteral("  Ⓘ");
    if (role == Qt::ToolTipRole) return tovix::tr(idHintKeyOf(field));
    return {};
}

// The view calls this when a cell starts being edited and owns the editor from then on. The filter
// and the connection set up here make typing and loss of focus in the inner input reach the view,
// which knows just the outer field.
QWidget* OnboardingIdDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* editor = new CustomTextField(parent);
    editor->setObjectName(QStringLiteral("onboardingIdEditor"));
    editor->setPadding(8, 12);
    editor->setBorderRadius(8, 8, 8, 8);
    editor->setHint(tovix::tr(placeholderKeyOf(OnboardingIdsModel::fieldOf(index.column()))));
    // The secret is hidden while typed, as the model hides it in the closed cell.
    editor->setObscureText(OnboardingIdsModel::fieldOf(index.column()) == TovixPayIntegrationField::paymeSecret);
    // The view gives the keys to the editor: they belong in its input.
    editor->setFocusProxy(editor->input());
    // The view closes an editor that lost the keys; the field loses them in its input.
    editor->input()->installEventFilter(const_cast<OnboardingIdDelegate*>(this));
    // Every keystroke goes to the controller, as typed.
    QObject::connect(editor->input(), &QLineEdit::textEdited, editor, [this, editor](const QString&) {
        // commitData makes the view call setModelData while the editor stays open. The cast is
        // needed because this method is const and the signal is not.
        Q_EMIT const_cast<OnboardingIdDelegate*>(this)->commitData(editor);
    });
    return editor;
}

void OnboardingIdDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* field = static_cast<CustomTextField*>(editor);
    // The view calls this on opening and again on a dataChanged for the cell, so an open editor
    // gains or loses its error look as the marks change. Text equal to the state's is left alone
    // by takeUp.
    field->setHasError(index.data(Qt::UserRole).toBool());
    takeUp(field, index.data(Qt::EditRole).toString());
}

void OnboardingIdDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The cast relies on createEditor making nothing but CustomTextField. The model's setData
    // drops the commit if the text has not changed.
    model->setData(index, static_cast<CustomTextField*>(editor)->text(), Qt::EditRole);
}

void OnboardingIdDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The editor fills the whole cell.
    editor->setGeometry(option.rect);
}

bool OnboardingIdDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Focus is lost in the inner input, but the base class has to be told about the editor. The
    // loop climbs from the input to its CustomTextField and passes the event on as that field's,
    // upon which the base class commits the text and closes the editor. An input without such a
    // parent is left alone.
    if (event->type() == QEvent::FocusOut && !qobject_cast<CustomTextField*>(watched)) {
        for (QObject* up = watched->parent(); up; up = up->parent()) {
            if (auto* field = qobject_cast<CustomTextField*>(up)) return QStyledItemDelegate::eventFilter(field, event);
        }
        return false;
    }
    // Only the editor itself is the view's; its input's other events are the input's.
    if (!qobject_cast<CustomTextField*>(watched)) return false;
    // For the editor itself the base class handles its usual keys, such as Tab to the next cell
    // and Escape to cancel.
    return QStyledItemDelegate::eventFilter(watched, event);
}

void OnboardingIdDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cell is painted first so the frame lies on top. An open editor covers the cell and shows
    // the error by itself.
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(Qt::UserRole).toBool()) return;
    // The red frame of an id the checks refused.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0xE5, 0x39, 0x35), 2));
    // The frame is inset by 2 pixels on each side, so the 2-pixel pen stays inside the cell: a
    // cell of 384 by 52 gets a frame of 380 by 48.
    painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 2, -2, -2), 8, 8);
    // The view goes on painting other cells with the same painter, so pen and render hint must be
    // put back.
    painter->restore();
}

// ---- the sheet ----

TovixPayOnboardingSheet::TovixPayOnboardingSheet(QString applicationId, QList<ShopEntity> shops,
                                                 std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                                                 std::shared_ptr<ApplicationsRepository> applications, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tovixPayOnboardingSheet"));
    setStyleSheet(QStringLiteral(
        "#tovixPayOnboardingSheet{background:white;}"
        "#onboardingTitle{font-size:24px;font-weight:700;color:#222222;}"
        "QPushButton#onboardingStepPill{border:none;border-radius:18px;background:#F2F4F7;color:#6F6F6F;padding:8px 16px;font-size:15px;}"
        "QPushButton#onboardingStepPill:checked{background:#EAF2FF;color:#1F78FF;font-weight:600;}"
        "#onboardingError{color:#E53935;font-size:15px;}"
        "#onboardingLabel{font-size:15px;color:#222222;font-weight:600;}"
        "QPushButton#onboardingShopsFace{border:1px solid #E0E0E0;border-radius:12px;min-height:48px;text-align:left;padding:0 16px;font-size:16px;}"
        "QPushButton#onboardingShopsFace:checked{border-color:#1F78FF;}"
        "QListView#onboardingShopsList{border:1px solid #E0E0E0;border-radius:12px;font-size:16px;}"
        "QTableView#onboardingIds{border:none;font-size:15px;}"
        "QPushButton#onboardingApplyAll{border:none;color:#1F78FF;font-size:14px;}"
        "#onboardingNotice{background:#FFF8E1;border-radius:12px;}"));
    // The order below matters. build creates the widgets that render writes to, so it comes before
    // the subscription; the first render sets shown_, which the button and shortcut handlers need;
    // the start event comes last, so that its loading state already finds a listener.
    bloc_ = new TovixPayOnboardingBloc(std::move(applicationId), std::move(onboarding), std::move(applications), std::move(shops), this);
    build();
    sub_ = bloc_->listen([this](const TovixPayOnboardingState& s) { render(s); });
    render(bloc_->state());
    bloc_->add(TovixPayOnboardingStartedEvent{});
}

TovixPayOnboardingSheet::~TovixPayOnboardingSheet() {
    // The subscription ends before the bloc is closed, so no state can reach render while the
    // sheet is being destroyed. The bloc itself is a child of the sheet and is deleted with it.
    sub_.cancel();
    bloc_->close();
}

// Runs once, from the constructor. Texts and visibility that depend on the state are left to
// render.
void TovixPayOnboardingSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    // The span makes this rich text, so the translations are escaped: a "<" or "&" in them shows
    // as a character.
    auto* title = new QLabel(QStringLiteral("<span style=\"color:#9E9E9E\">%1</span> %2")
                                 .arg(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_TITLE_PREFIX")).toHtmlEscaped(),
                                      tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_TITLE_NAME")).toHtmlEscaped()),
                             this);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    header->addWidget(title, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("onboardingClose"));
    close->setFixedSize(48, 48);
    connect(close, &CircularButton::clicked, this, &TovixPayOnboardingSheet::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    tabs_ = new QWidget(this);
    auto* tabRow = new QHBoxLayout(tabs_);
    tabRow->setContentsMargins(0, 8, 0, 8);
    // The order must match the enum, because render turns a pill's position back into a step by a
    // cast.
    const TovixPayOnboardingStep all[] = {TovixPayOnboardingStep::shops, TovixPayOnboardingStep::integrations, TovixPayOnboardingStep::fiscalization};
    for (int i = 0; i < 3; ++i) {
        auto* pill = new QPushButton(QStringLiteral("%1  %2").arg(i + 1).arg(tovix::tr(stepLabelOf(all[i]))), tabs_);
        pill->setObjectName(QStringLiteral("onboardingStepPill"));
        pill->setCheckable(true);
        pill->setFocusPolicy(Qt::NoFocus);
        // The chosen pill's text is bolder: the pill is as wide as that text needs.
        QFont chosen = pill->font();
        chosen.setPixelSize(15);
        chosen.setWeight(QFont::DemiBold);
        // The size and weight repeat those of the checked pill in the style sheet, and 2 * 16 is
        // its side padding. A text 100 pixels wide gives at least 136, so the pills beside it do
        // not shift when one is chosen.
        pill->setMinimumWidth(QFontMetrics(chosen).horizontalAdvance(pill->text()) + 2 * 16 + 4);
        const TovixPayOnboardingStep step = all[i];
        connect(pill, &QPushButton::clicked, this, [this, step] { bloc_->add(TovixPayOnboardingStepSelectedEvent{step}); });
        tabRow->addWidget(pill);
        pills_ << pill;
    }
    tabRow->addStretch();
    column->addWidget(tabs_);

    steps_ = new QStackedWidget(this);
    // The loader is added first, and a stacked widget shows its first page until told otherwise.
    // The step pages are built after steps_ exists, because they take it as their parent.
    loading_ = new MainLoader(steps_);
    steps_->addWidget(loading_);
    shopsStep_ = buildShopsStep();
    idsStep_ = buildIdsStep();
    fiscalStep_ = buildFiscalStep();
    steps_->addWidget(shopsStep_);
    steps_->addWidget(idsStep_);
    steps_->addWidget(fiscalStep_);
    column->addWidget(steps_, 1);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("onboardingError"));
    error_->setWordWrap(true);
    column->addWidget(error_);

    // Created without text; render sets the label for each state.
    action_ = new CustomButton(QString(), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    action_->setObjectName(QStringLiteral("onboardingAction"));
    action_->setFixedHeight(56);
    connect(action_, &CustomButton::clicked, this, &TovixPayOnboardingSheet::pressAction);
    column->addWidget(action_);

    // Keys: Ctrl+Enter the bottom button, Alt+1..3 a step, Ctrl+Shift+A apply to all, Escape closes.
    auto* go = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // This context makes the shortcut work when the focus is on the sheet or anything inside it,
    // an open cell editor included, and not elsewhere in the window.
    go->setContext(Qt::WidgetWithChildrenShortcut);
    connect(go, &QShortcut::activated, this, &TovixPayOnboardingSheet::pressAction);
    for (int i = 0; i < 3; ++i) {
        // The digit keys have consecutive codes, so i = 2 gives Alt+3. Without a Payme id that
        // step is not in the list and the bloc ignores the event.
        auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        const TovixPayOnboardingStep step = all[i];
        connect(key, &QShortcut::activated, this, [this, step] { bloc_->add(TovixPayOnboardingStepSelectedEvent{step}); });
    }
    auto* apply = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    apply->setContext(Qt::WidgetWithChildrenShortcut);
    connect(apply, &QShortcut::activated, this, &TovixPayOnboardingSheet::applyCurrentToAll);
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QShortcut::activated, this, &TovixPayOnboardingSheet::closeRequested);
}

// The button acts as the face of a drop-down: it shows the chosen names and opens or closes the
// list below it, which is part of the page and not a popup.
QWidget* TovixPayOnboardingSheet::buildShopsStep() {
    auto* step = new QWidget(steps_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hintedLabel(QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOPS_LABEL"), QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOPS_HINT"), step));
    shopsFace_ = new QPushButton(step);
    shopsFace_->setObjectName(QStringLiteral("onboardingShopsFace"));
    shopsFace_->setCheckable(true);
    connect(shopsFace_, &QPushButton::clicked, this, &TovixPayOnboardingSheet::toggleShopsList);
    column->addWidget(shopsFace_);
    shopsModel_ = new OnboardingShopsModel(this);
    shopsList_ = new QListView(step);
    shopsList_->setObjectName(QStringLiteral("onboardingShopsList"));
    shopsList_->setModel(shopsModel_);
    shopsList_->setMaximumHeight(226);
    shopsList_->setVisible(false);
    // A click or Space/Enter on a row chooses or un-chooses it; the list stays open.
    connect(shopsList_, &QListView::clicked, this, [this](const QModelIndex& index) { tapShopRow(index.row()); });
    connect(shopsList_, &QListView::activated, this, [this](const QModelIndex& index) { tapShopRow(index.row()); });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), shopsList_);
    // Active just while the list itself has the focus, so a space typed in a field of the sheet
    // stays a space.
    space->setContext(Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this] {
        // With no current row there is nothing to tap.
        if (shopsList_->currentIndex().isValid()) tapShopRow(shopsList_->currentIndex().row());
    });
    column->addWidget(shopsList_);
    column->addStretch();
    return step;
}

QWidget* TovixPayOnboardingSheet::buildIdsStep() {
    auto* step = new QWidget(steps_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    // The callback is the model's way out: an edited cell becomes an event here, and the model is
    // filled again from the state that follows.
    idsModel_ = new OnboardingIdsModel(
        [this](QString shopId, TovixPayIntegrationField field, QString value) {
            bloc_->add(TovixPayOnboardingIdChangedEvent{std::move(shopId), field, std::move(value)});
        },
        this);
    applyAll_ = new QPushButton(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_APPLY_ALL")), step);
    applyAll_->setObjectName(QStringLiteral("onboardingApplyAll"));
    // Without focus on click, pressing the button does not take the focus from an open editor, and
    // the cell whose value is to be applied stays current.
    applyAll_->setFocusPolicy(Qt::NoFocus);
    connect(applyAll_, &QPushButton::clicked, this, &TovixPayOnboardingSheet::applyCurrentToAll);
    column->addWidget(applyAll_, 0, Qt::AlignRight);
    idsTable_ = new QTableView(step);
    idsTable_->setObjectName(QStringLiteral("onboardingIds"));
    idsTable_->setModel(idsModel_);
    // A view does not take ownership of its delegate, so the table is made its parent.
    idsTable_->setItemDelegate(new OnboardingIdDelegate(idsTable_));
    // All triggers include a change of the current cell, so moving to an id cell by key or mouse
    // opens its editor at once.
    idsTable_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    idsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    idsTable_->verticalHeader()->hide();
    idsTable_->verticalHeader()->setDefaultSectionSize(52);
    idsTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    idsTable_->setColumnWidth(0, 144);
    // The columns add up to 144 + 3 * 384 = 1296 pixels, which can be wider than the sheet;
    // scrolling per pixel keeps such wide columns from jumping.
    for (int c = 1; c < 4; ++c) idsTable_->setColumnWidth(c, 384);
    // Must follow setModel, which creates the selection model that is connected here.
    connect(idsTable_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateApplyAll(); });
    column->addWidget(idsTable_, 1);
    return step;
}

QWidget* TovixPayOnboardingSheet::buildFiscalStep() {
    auto* step = new QWidget(steps_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    // Builds one captioned field and adds it to the row. It runs just inside this method, where
    // the captured layout is alive, while the connection made in it captures its own copy of the
    // field.
    const auto fiscalField = [this, step, row](TovixPayFiscalField field) {
        auto* box = new QVBoxLayout;
        box->addWidget(hintedLabel(labelKeyOf(field), hintKeyOf(field), step));
        auto* input = new CustomTextField(step);
        input->setObjectName(field == TovixPayFiscalField::ikpu ? QStringLiteral("onboardingIkpu") : QStringLiteral("onboardingPackageCode"));
        input->setHint(tovix::tr(placeholderKeyOf(field)));
        connect(input, &CustomTextField::changed, this, [this, field](const QString& text) {
            bloc_->add(TovixPayOnboardingFiscalChangedEvent{field, text});
        });
        box->addWidget(input);
        row->addLayout(box, 1);
        return input;
    };
    ikpu_ = fiscalField(TovixPayFiscalField::ikpu);
    package_ = fiscalField(TovixPayFiscalField::packageCode);
    // Both fields have to exist before they can be linked.
    ikpu_->setNextFocus(package_->input());
    column->addLayout(row);
    auto* notice = new QFrame(step);
    notice->setObjectName(QStringLiteral("onboardingNotice"));
    auto* noticeRow = new QHBoxLayout(notice);
    auto* icon = new QLabel(notice);
    icon->setPixmap(AppIcons::warningTriangular().pixmap());
    noticeRow->addWidget(icon);
    auto* text = new QLabel(notice);
    text->setWordWrap(true);
    // Three translated pieces form one sentence with the middle one coloured. Each is escaped by
    // itself, so that just the span is taken as markup.
    text->setText(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_FISCAL_NOTICE_HEAD")).toHtmlEscaped() + QStringLiteral("<span style=\"color:#1F78FF\">") +
                  tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_FISCAL_NOTICE_ACCENT")).toHtmlEscaped() + QStringLiteral("</span>") +
                  tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_FISCAL_NOTICE_TAIL")).toHtmlEscaped());
    noticeRow->addWidget(text, 1);
    column->addWidget(notice);
    column->addStretch();
    return step;
}

// Called for each new state and again by toggleShopsList with the same one, so drawing a state
// twice must do no harm. Until shown_ is assigned near the end it still holds the previous state,
// or nothing on the first call.
void TovixPayOnboardingSheet::render(const TovixPayOnboardingState& s) {
    // True just for the state in which submitted first appears, so drawing that state again does
    // not signal a second time.
    const bool submittedNow = s.submitted && (!shown_ || !shown_->submitted);
    const auto steps = s.steps();
    for (int i = 0; i < pills_.size(); ++i) {
        const auto step = TovixPayOnboardingStep(i);
        // The fiscal pill is shown while some row has a Payme id and hidden otherwise.
        pills_[i]->setVisible(steps.contains(step));
        pills_[i]->setChecked(step == s.step);
    }
    if (s.loading) {
        steps_->setCurrentWidget(loading_);
    } else {
        steps_->setCurrentWidget(s.step == TovixPayOnboardingStep::shops          ? shopsStep_
                                 : s.step == TovixPayOnboardingStep::integrations ? idsStep_
                                                                                  : fiscalStep_);
    }
    // The list model is reset just when the shops or the chosen ids differ from what is shown;
    // typing an id or a fiscal code leaves the list's current row alone.
    if (!shown_ || shown_->shops != s.shops || shown_->rows.size() != s.rows.size() || chosenIdsOf(*shown_) != chosenIdsOf(s)) {
        shopsModel_->setState(s);
    }
    QStringList names;
    for (const auto& shop : s.shops) {
        // The names follow the order of the shop list, whatever the order of choosing.
        if (chosenIdsOf(s).contains(shop.id.value_or(QString()))) names << shop.name.value_or(QString());
    }
    shopsFace_->setText((names.isEmpty() ? tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOPS_PLACEHOLDER")) : names.join(QStringLiteral(", "))) +
                        (shopsList_->isVisible() ? QStringLiteral("  ▲") : QStringLiteral("  ▼")));
    idsModel_->setRows(s.rows);
    takeUp(ikpu_, s.defaultIkpu);
    takeUp(package_, s.defaultPackageCode);
    error_->setVisible(s.errorMessage.has_value());
    error_->setText(s.errorMessage ? tovix::tr(*s.errorMessage) : QString());
    // Example: on the ids step without a Payme id this is the last step, and the button finishes
    // the setup. As soon as a Payme id is typed the fiscal step exists, and the same button says
    // Next.
    const bool last = s.isLastStep();
    action_->setText(!last                ? tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_NEXT"))
                     : s.hasAnyPaymeKey() ? tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_FINISH_INSTALL"))
                                          : tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_FINISH")));
    action_->setLoading(s.submitting);
    // On the last step the button needs chosen shops and no submit in progress; on earlier steps
    // chosen shops are enough.
    action_->setDisabledLook(!(last ? s.canSubmit() : !s.rows.isEmpty()));
    // Assigned before updateApplyAll, which reads the number of rows from it.
    shown_ = s;
    updateApplyAll();
    // Emitted last, when shown_ already holds the submitted state, so a render started by a
    // receiver does not emit it again.
    if (submittedNow) Q_EMIT submittedSuccessfully();
}

void TovixPayOnboardingSheet::updateApplyAll() {
    if (!shown_) return;
    const QModelIndex current = idsTable_->currentIndex();
    // Offered when there is another row to fill and the current cell is an id cell that is not
    // blank. After a model reset there may be no current cell at all.
    const bool applies = shown_->rows.size() > 1 && current.isValid() && current.column() > 0 &&
                         !current.data(Qt::EditRole).toString().trimmed().isEmpty();
    applyAll_->setVisible(applies);
}

void TovixPayOnboardingSheet::applyCurrentToAll() {
    const QModelIndex current = idsTable_->currentIndex();
    // The shortcut gets here even while the button is hidden, so the button's conditions are
    // tested again.
    if (!shown_ || shown_->rows.size() < 2 || !current.isValid() || current.column() == 0) return;
    const QString value = current.data(Qt::EditRole).toString();
    if (value.trimmed().isEmpty()) return;
    // The value is sent as typed, outer blanks included; it is trimmed when the rows are checked
    // and saved.
    bloc_->add(TovixPayOnboardingApplyToAllEvent{OnboardingIdsModel::fieldOf(current.column()), value});
}

void TovixPayOnboardingSheet::toggleShopsList() {
    shopsList_->setVisible(!shopsList_->isVisible());
    // A checkable button flips itself on a click, so its state is set from the list, which
    // decides.
    shopsFace_->setChecked(shopsList_->isVisible());
    if (shopsList_->isVisible()) {
        shopsList_->setFocus();
        // Gives the arrow keys and Space a row to start from on the first opening.
        if (!shopsList_->currentIndex().isValid()) shopsList_->setCurrentIndex(shopsModel_->index(0));
    }
    // Nothing in the state has changed, but the arrow in the button's text depends on whether the
    // list is visible.
    if (shown_) render(*shown_);
}

// Sends the full new selection, not the single shop; the bloc builds its rows from the whole list.
void TovixPayOnboardingSheet::tapShopRow(int row) { bloc_->add(TovixPayOnboardingShopsSelectedEvent{shopsModel_->selectionAfterTap(row)}); }

void TovixPayOnboardingSheet::pressAction() {
    // Ctrl+Enter arrives here whatever the button looks like, so the same limits have to be tested
    // here.
    if (!shown_ || shown_->submitting || action_->isDisabledLook()) return;
    if (shown_->isLastStep()) {
        bloc_->add(TovixPayOnboardingSubmitEvent{});
    } else {
        bloc_->add(TovixPayOnboardingNextEvent{});
    }
}

QStringList TovixPayOnboardingSheet::stepLabels() const {
    QStringList out;
    for (auto* pill : pills_) {
        // Visibility is asked relative to the sheet, so the answer is right even before the sheet
        // itself is on the screen, when isVisible would be false.
        if (pill->isVisibleTo(const_cast<TovixPayOnboardingSheet*>(this))) out << pill->text();
    }
    return out;
}
QString TovixPayOnboardingSheet::actionLabel() const { return action_->text(); }
bool TovixPayOnboardingSheet::actionEnabled() const { return !action_->isDisabledLook(); }
// A hidden error gives an empty text, again judged relative to the sheet.
QString TovixPayOnboardingSheet::errorText() const { return error_->isVisibleTo(const_cast<TovixPayOnboardingSheet*>(this)) ? error_->text() : QString(); }
QString TovixPayOnboardingSheet::shopsFaceText() const {
    QString t = shopsFace_->text();
    // Cuts the two spaces and the arrow that render appends: "North, South  ▼" becomes "North,
    // South". The 3 must follow the length of that suffix.
    return t.left(t.size() - 3);
}

// A static card shown without a bloc; its button does no more than emit closeRequested, and the
// receiver decides what happens next.
TovixPayInstallSuccessView::TovixPayInstallSuccessView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tovixPayInstallSuccess"));
    setFixedWidth(480);
    setStyleSheet(QStringLiteral("#tovixPayInstallSuccess{background:white;border-radius:24px;}"
                                 "#installSuccessTitle{font-size:22px;font-weight:700;color:#222222;}"
                                 "#installSuccessText{font-size:16px;color:#6F6F6F;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::checkCircle(QColor(0x2E, 0x7D, 0x32), 56).pixmap());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_INSTALLED_TITLE")), this);
    title->setObjectName(QStringLiteral("installSuccessTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_INSTALLED_SUBTITLE")), this);
    text->setObjectName(QStringLiteral("installSuccessText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* back = new CustomButton(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_BACK_TO_SETTINGS")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    back->setObjectName(QStringLiteral("installSuccessBack"));
    back->setFixedHeight(56);
    connect(back, &CustomButton::clicked, this, &TovixPayInstallSuccessView::closeRequested);
    column->addWidget(back);
    // The only control takes the focus, so the keyboard starts there when the view appears.
    back->setFocus();
}

}  // namespace tovix::applications
