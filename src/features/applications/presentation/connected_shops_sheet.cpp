/*
 * Joins payment settings with shops into plain rows, shows them in a read-only table, and turns
 * taps and keys into requests. The rows hold ids and secrets in full; masking happens in the model
 * as a cell is displayed. The sheet never closes itself or opens the setup: it emits
 * closeRequested or configureRequested and leaves the rest to whoever is connected. The back
 * button and Escape lead to the first signal, the edit button and Ctrl+E to the second.
 */
#include "features/applications/presentation/connected_shops_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace tovix::applications {

// The result keeps the order of `shops`, not of `configs`. Shops with no settings, or with
// settings that are not configured, are left out, and so are settings whose shop is not in the
// list.
QList<ConnectedShop> resolveConnectedShops(const QList<payment::TovixPayShopConfigEntity>& configs, const QList<ShopEntity>& shops) {
    QHash<QString, payment::TovixPayShopConfigEntity> byShop;
    // When two settings name the same shop, the later one replaces the earlier.
    for (const auto& c : configs) byShop.insert(c.shopId, c);
    QList<ConnectedShop> out;
    for (const auto& shop : shops) {
        const auto it = byShop.constFind(shop.id.value_or(QString()));
        if (it == byShop.constEnd() || !it->isConfigured()) continue;
        out << ConnectedShop{shop.name.value_or(QString()), it->paymegoCashboxId, it->paymegoSecret, it->multicardStoreId};
    }
    return out;
}

// Keeps the first and last four characters and the dashes, so the id's shape stays recognisable:
// "12345678-abcd" becomes "1234****-abcd". After trimming, an id of eight characters or fewer
// comes back whole, since the two kept ends already cover it.
QString maskIntegrationId(const QString& id) {
    const QString t = id.trimmed();
    if (t.size() <= 8) return t;
    QString out = t;
    for (qsizetype i = 4; i < t.size() - 4; ++i) {
        if (t.at(i) != QLatin1Char('-')) out[i] = QLatin1Char('*');
    }
    return out;
}

ConnectedShopsModel::ConnectedShopsModel(QList<ConnectedShop> shops, QObject* parent) : QAbstractTableModel(parent), shops_(std::move(shops)) {}

int ConnectedShopsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shops_.size()); }
// The column count goes with the value array in data() and the label and hint arrays in
// headerData(): a new column needs an entry in each.
int ConnectedShopsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ConnectedShopsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shops_.size()) return {};
    const ConnectedShop& s = shops_[index.row()];
    // In column order; the column number indexes this array directly.
    const QString values[] = {s.shopName, s.paymeId, s.paymeSecret, s.clickUzumId};
    const QString value = values[index.column()];
    const bool blank = value.trimmed().isEmpty();
    if (role == Qt::DisplayRole) {
        if (index.column() == 0) return value;
        // Tested before masking, so an unset value reads as "not set" and not as a mask. A shop
        // name has returned by now and never gets this text.
        if (blank) return tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_NOT_SET"));
        // The secret is never shown whole: a fixed mask, not the id mask that keeps eight of it.
        return index.column() == 2 ? payment::maskSecret(value) : maskIntegrationId(value);
    }
    // Greys just the cells that show the "not set" text.
    if (role == Qt::ForegroundRole && index.column() > 0 && blank) return QColor(0x9E, 0x9E, 0x9E);
    return {};
}

QVariant ConnectedShopsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    static const char* const kLabels[] = {"APPLICATIONS_TOVIX_PAY_SHOP", "APPLICATIONS_TOVIX_PAY_PAYME_ID", "APPLICATIONS_TOVIX_PAY_PAYME_SECRET",
                                          "APPLICATIONS_TOVIX_PAY_CLICK_UZUM_ID"};
    // Parallel to kLabels. A null hint, as for the shop name, means neither the Ⓘ mark nor a
    // tooltip.
    static const char* const kHints[] = {nullptr, "APPLICATIONS_TOVIX_PAY_PAYME_ID_HINT", "APPLICATIONS_TOVIX_PAY_PAYME_SECRET_HINT",
                                         "APPLICATIONS_TOVIX_PAY_INTEGRATION_ID_HINT"};
    if (section < 0 || section > 3) return {};
    if (role == Qt::DisplayRole) return tovix::tr(QString::fromLatin1(kLabels[section])) + (kHints[section] ? QStringLiteral("  Ⓘ") : QString());
    if (role == Qt::ToolTipRole && kHints[section]) return tovix::tr(QString::fromLatin1(kHints[section]));
    return {};
}

ConnectedShopsSheet::ConnectedShopsSheet(QList<ConnectedShop> shops, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connectedShopsSheet"));
    setStyleSheet(QStringLiteral("#connectedShopsSheet{background:white;}"
                                 "#connectedShopsTitle{font-size:24px;font-weight:700;color:#222222;}"
                                 "QTableView#connectedShopsTable{border:none;font-size:15px;}"
                                 "QTableView#connectedShopsTable::item{border-bottom:1px dashed #E0E0E0;padding:0 8px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    auto* header = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    back->setObjectName(QStringLiteral("connectedShopsBack"));
    back->setFixedSize(48, 48);
    connect(back, &CircularButton::clicked, this, &ConnectedShopsSheet::closeRequested);
    header->addWidget(back);
    auto* title = new QLabel(tovix::tr(QStringLiteral("APPLICATIONS_TOVIX_PAY_CONNECTED_SHOPS")), this);
    title->setObjectName(QStringLiteral("connectedShopsTitle"));
    header->addWidget(title, 1);
    auto* edit = new CustomButton(tovix::tr(QStringLiteral("APPLICATIONS_EDIT")), QColor(0xF2, 0xF4, 0xF7), QColor(0x22, 0x22, 0x22), this);
    edit->setObjectName(QStringLiteral("connectedShopsEdit"));
    edit->setFixedHeight(48);
    connect(edit, &CustomButton::clicked, this, &ConnectedShopsSheet::configureRequested);
    header->addWidget(edit);
    column->addLayout(header);
    model_ = new ConnectedShopsModel(std::move(shops), this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("connectedShopsTable"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    // The stylesheet's dashed bottom border separates the rows instead.
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call for all sections, which would otherwise set this one back to Stretch,
    // and must follow setModel, since the section doesn't exist before. The shop name keeps 300
    // pixels and the other three columns share the rest.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table_->setColumnWidth(0, 300);
    table_->verticalHeader()->setDefaultSectionSize(56);
    table_->setTextElideMode(Qt::ElideRight);
    column->addWidget(table_, 1);
}

// Ctrl+E edits, Escape closes. The sheet lies over the details page in the same window, whose
// own shortcuts use the same keys: the sheet claims them before any shortcut is matched.
namespace {
bool isConnectedShopsKey(const QKeyEvent* e) {
    // The keypad flag is dropped before an exact comparison, so Ctrl+Shift+E, for one, does not
    // match.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) || (e->key() == Qt::Key_E && mods == Qt::ControlModifier);
}
}  // namespace

// Accepting ShortcutOverride makes Qt deliver the key as an ordinary press, which then reaches
// keyPressEvent.
bool ConnectedShopsSheet::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && isConnectedShopsKey(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void ConnectedShopsSheet::keyPressEvent(QKeyEvent* e) {
    if (!isConnectedShopsKey(e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
    } else {
        // Only Ctrl+E can get here: other keys went to the base class above.
        Q_EMIT configureRequested();
    }
}

// Reads the display role, so the texts are masked as on screen. A row out of range gives four
// empty strings.
QStringList ConnectedShopsSheet::rowTexts(int row) const {
    QStringList out;
    for (int c = 0; c < model_->columnCount(); ++c) out << model_->data(model_->index(row, c), Qt::DisplayRole).toString();
    return out;
}

}  // namespace tovix::applications
