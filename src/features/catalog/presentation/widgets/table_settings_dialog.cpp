/*
 * Builds the dialog's two-switch header and turns the column list the user applies back into table
 * options. The public constructor makes a bare header widget and delegates to the private one,
 * which hands it to the base dialog first and fills it afterwards. Options go to the base as a
 * key, a title and a selection; apply() rebuilds the same key to recover each option's type and
 * id, so both directions depend on one key function. The result is stored before the dialog is
 * accepted, so it can be read as soon as acceptance is signalled.
 */
#include "features/catalog/presentation/widgets/table_settings_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/switches/switches.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

// Joins id and title with nothing between them: id "a1" and title "Name" give "a1Name". The key
// must differ between options, because apply() finds an option by it alone.
QString optionKeyOf(const TableSettingOption& option) { return option.id + option.title; }

QList<TableColumnOption> columnsOf(const QList<TableSettingOption>& options) {
    QList<TableColumnOption> out;
    out.reserve(options.size());
    for (const auto& o : options) out.push_back({optionKeyOf(o), o.title, o.isSelected});
    return out;
}

// A half of the header: its title, 16 below it a YES/NO switch.
QWidget* switchSection(const QString& titleKey, CustomSwitch* choice, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* title = new QLabel(tovix::tr(titleKey), section);
    title->setObjectName(QStringLiteral("tableSettingsSectionTitle"));
    column->addWidget(title);
    // The switches are made without a parent; from here the section owns the switch and deletes it
    // with itself.
    choice->setParent(section);
    choice->setFixedHeight(56);
    column->addWidget(choice);
    return section;
}

}  // namespace

TableSettingsDialog::TableSettingsDialog(QList<TableSettingOption> options, bool showByShops, QWidget* parent)
    : TableSettingsDialog(std::move(options), showByShops, new QWidget, parent) {}

// The base is initialized before the members, so columnsOf() reads `options` before it is moved
// into options_.
TableSettingsDialog::TableSettingsDialog(QList<TableSettingOption> options, bool showByShops, QWidget* header, QWidget* parent)
    : TableColumnsSettingsDialog(tovix::tr(QStringLiteral("CATALOG_TABLE_SETTINGS_TITLE")), columnsOf(options), header, false, parent),
      options_(std::move(options)),
      givenShowByShops_(showByShops),
      showByShops_(showByShops) {
    header->setObjectName(QStringLiteral("catalogTableSettingsHeader"));
    header->setFixedHeight(91);
    auto* halves = new QHBoxLayout(header);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(32);
    groupVariations_ = new CustomSwitch(tovix::tr(QStringLiteral("YES")), tovix::tr(QStringLiteral("NO")));
    groupVariations_->setObjectName(QStringLiteral("catalogGroupVariationsSwitch"));
    // The second half of the switch is NO, so grouping starts switched off.
    groupVariations_->setSecondSelected(true);
    byShops_ = new CustomSwitch(tovix::tr(QStringLiteral("YES")), tovix::tr(QStringLiteral("NO")));
    byShops_->setObjectName(QStringLiteral("catalogShowByShopsSwitch"));
    // Inverted for the same reason: showing by shops is the first half, YES.
    byShops_->setSecondSelected(!showByShops_);
    halves->addWidget(switchSection(QStringLiteral("CATALOG_TABLE_GROUP_VARIATIONS"), groupVariations_, header), 1);
    halves->addWidget(switchSection(QStringLiteral("CATALOG_TABLE_SHOW_BY_SHOPS"), byShops_, header), 1);

    // Grouping is not built yet: the switch moves and says so, and changes nothing else.
    connect(groupVariations_, &CustomSwitch::tapped, this, [this] {
        groupVariations_->setSecondSelected(!groupVariations_->isSecondSelected());
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CATALOG_FEATURE_IN_DEVELOPMENT")), FlashBarType::error);
    });
    connect(byShops_, &CustomSwitch::tapped, this, [this] {
        showByShops_ = !showByShops_;
        byShops_->setSecondSelected(!showByShops_);
        // Compared with the value the dialog opened with, not the last one: from false, one tap
        // reports a change and a second tap takes it back.
        setHasOtherChanges(showByShops_ != givenShowByShops_);
    });
    connect(this, &TableColumnsSettingsDialog::applied, this, &TableSettingsDialog::apply);
}

void TableSettingsDialog::apply(const QList<TableColumnOption>& columns) {
    QHash<QString, TableSettingOption> byKey;
    // Type, title and id come from the stored options; the applied columns supply just the order
    // and the selection.
    for (const auto& o : options_) byKey.insert(optionKeyOf(o), o);
    TableSettingsResult result{showByShops_, {}};
    for (const auto& column : columns) {
        const auto it = byKey.constFind(column.key.toString());
        // A key that matches no option is left out of the result.
        if (it == byKey.constEnd()) continue;
        result.tableOptions.push_back({it->type, column.isSelected, it->title, it->id});
    }
    result_ = std::move(result);
    accept();
}

}  // namespace tovix::catalog
