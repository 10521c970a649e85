/*
 * Provides two search fields with a drop-down list: one holds a single choice, the other a set of
 * choices drawn as chips, with an optional entry for creating a new one. In both, a fetch filters
 * the options into `shown_` and hands the overlay only positions into it, which the row builder
 * and the selection handler turn back into options. `chosen_` is the user's current choice, kept
 * apart from the one the owner last passed in, and the setters compare or overwrite the two. Code
 * that changes `chosen_` has to bring the list and the end icons up to date afterwards.
 */
#include "shared/presentation/widgets/select/search_option.h"

#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shared/presentation/widgets/search_entry_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tovix {

namespace {

QString nameOf(const Option& o) { return o.name.value_or(QString()); }

// The pixmap is rendered for the label's device pixel ratio, so it stays sharp on scaled screens.
QLabel* iconLabel(const AppIcon& icon, QWidget* parent) {
    auto* l = new QLabel(parent);
    const QSizeF s = icon.sizeIn(QSizeF(24, 24));
    l->setPixmap(icon.pixmap(s, l->devicePixelRatioF()));
    return l;
}

QToolButton* crossButton(bool red, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(QStringLiteral("×"));
    b->setFixedSize(20, 20);
    // A Tab stop of its own, so its focus must show: a key typed into an unmarked button is lost.
    b->setStyleSheet((red ? QStringLiteral("QToolButton { background: #EB5757; color: white; border: none; border-radius: 10px;"
                                           " font-size: 10px; font-weight: 700; }")
                          : QStringLiteral("QToolButton { background: transparent; color: #BDBDBD; border: none; font-size: 14px; }")) +
                     QStringLiteral(" QToolButton:focus { border: 2px solid #1F78FF; border-radius: 10px; }"));
    return b;
}

// The label is made without a parent, so whoever asks for the row has to place it or delete it.
QWidget* nameRow(const QString& name) {
    auto* l = new QLabel(name);
    l->setFixedHeight(56);
    // A name wider than the list takes a second line rather than being cut.
    l->setWordWrap(true);
    l->setContentsMargins(16, 0, 16, 0);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;"));
    return l;
}

}  // namespace

CreateOptionTile::CreateOptionTile(const QString& value, QWidget* parent) : QWidget(parent) {
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    const AppIcon add = AppIcon(AppIcons::add().file(), 20, 20, AppIcons::kBrandBlue);
    auto* icon = new QLabel(this);
    icon->setPixmap(add.pixmap(QSizeF(20, 20), icon->devicePixelRatioF()));
    row->addWidget(icon);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("createOptionText"));
    label_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #1F78FF;"));
    const QString text = trArg(QStringLiteral("ADD_OPTION"), QStringLiteral("value"), value);
    // Only the visible text is cut, at 600 pixels; the tooltip keeps the whole of it.
    label_->setText(label_->fontMetrics().elidedText(text, Qt::ElideRight, 600));
    label_->setToolTip(text);
    row->addWidget(label_, 1);
}

// Read from the tooltip because the label itself may hold the shortened text.
QString CreateOptionTile::text() const { return label_->toolTip(); }

SearchOption::SearchOption(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    chosen_ = options_.option;
    field_ = new CustomTextField;
    field_->setTitle(options_.label);
    field_->setHint(options_.hint);
    field_->setReadOnly(!options_.enabled);
    field_->input()->setText(chosen_ ? nameOf(*chosen_) : QString());

    auto* end = new QWidget;
    auto* endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(8);
    clear_ = crossButton(options_.redClearButton, end);
    clear_->setObjectName(QStringLiteral("searchOptionClear"));
    endRow->addWidget(clear_);
    endRow->addWidget(iconLabel(AppIcons::arrowDown(), end));
    field_->setSuffixWidget(end);
    // The choice is dropped before the text is emptied, so a fetch made from here on filters by
    // text and does not see an old choice. `cleared` goes out while the field still holds the old
    // text.
    connect(static_cast<QToolButton*>(clear_), &QToolButton::clicked, this, [this] {
        chosen_.reset();
        Q_EMIT cleared();
        field_->input()->clear();
        overlay_->refresh();
        updateEnd();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    overlay_ = new SearchFieldWithOverlay(field_, this);
    column->addWidget(overlay_);
    // The fetch fills `shown_` first and then returns its positions: three matches give 0, 1, 2.
    // The two handlers below check the range because `shown_` may have become shorter since the
    // entries were made.
    overlay_->setFetch([this](QString text) -> QCoro::Task<QVariantList> { co_return entryIndices(fetch(text).size()); });
    overlay_->setRowBuilder([this](const QVariant& entry) -> QWidget* {
        const int i = entry.toInt();
        if (i < 0 || i >= shown_.size()) return nullptr;
        return nameRow(options_.showOptions ? nameOf(shown_[i]) : QString());
    });
    connect(overlay_, &SearchFieldWithOverlay::selected, this, [this](const QVariant& entry) {
        const int i = entry.toInt();
        if (i >= 0 && i < shown_.size()) choose(shown_[i]);
    });
    updateEnd();
}

QString SearchOption::text() const { return field_->input()->text(); }

// While something is chosen the field holds its full name, and filtering by that would leave
// little but the choice itself, so the whole list is returned. Otherwise the match is a
// case-insensitive substring: "ab" finds "Cabin", and an empty text finds every option.
QList<Option> SearchOption::searchOptions(const QString& text) const {
    if (!options_.enabled) return {};
    if (chosen_) return options_.options;
    const QString needle = text.toLower();
    QList<Option> out;
    for (const auto& o : options_.options) {
        if (nameOf(o).toLower().contains(needle)) out.append(o);
    }
    return out;
}

// With "Anna" chosen, editing the text to "Ann" drops the choice and then filters by "ann". The
// drop has to come before searchOptions, which does not filter while a choice stands.
QList<Option> SearchOption::fetch(const QString& text) {
    // Typing away from the chosen name drops the choice without a word to the caller.
    if (chosen_ && nameOf(*chosen_) != text) {
        chosen_.reset();
        updateEnd();
    }
    shown_ = searchOptions(text);
    return shown_;
}

QStringList SearchOption::shownNames() const {
    QStringList out;
    if (!overlay_->isOpen()) return out;
    for (const auto& e : overlay_->entries()) {
        const int i = e.toInt();
        if (i >= 0 && i < shown_.size()) out << nameOf(shown_[i]);
    }
    return out;
}

// `chosen_` is set before the text, because fetch drops a choice whose name differs from the text
// it is given.
void SearchOption::choose(const Option& option) {
    chosen_ = option;
    field_->input()->setText(nameOf(option));
    overlay_->close();
    overlay_->refresh();
    Q_EMIT selected(option);
    // Emptied after the signal, so a directly connected slot can still read the chosen name
    // through text().
    if (options_.clearOnSelect) field_->input()->clear();
    updateEnd();
}

// The new option is compared by key with the one last passed in, not with the user's choice. If A
// was given and the user picked B, passing A again with fresh options keeps B, passing C replaces
// it, and passing none empties the field. The comparison must run before `options_.option` is
// overwritten.
void SearchOption::setOptions(QList<Option> options, std::optional<Option> option) {
    const auto keyOf = [](const std::optional<Option>& o) { return o ? o->key : std::optional<QString>(); };
    const bool replace = keyOf(option) != keyOf(options_.option);
    options_.options = std::move(options);
    options_.option = option;
    if (replace) {
        chosen_ = option;
        field_->input()->setText(option ? nameOf(*option) : QString());
    }
    // A list opened before its options arrived shows them.
    overlay_->refresh();
    updateEnd();
}

// Disabling closes an open list, and searchOptions returns nothing until the field is enabled
// again. The choice and its text stay.
void SearchOption::setEnabled(bool enabled) {
    options_.enabled = enabled;
    field_->setReadOnly(!enabled);
    if (!enabled) overlay_->close();
    updateEnd();
}

// Has to be called after each change of the choice or of the enabled state, since the cross
// depends on both.
void SearchOption::updateEnd() { clear_->setVisible(options_.hasClear && chosen_ && options_.enabled); }

MultiSelectableSearch::MultiSelectableSearch(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    chosen_ = options_.selected;
    field_ = new CustomTextField;
    field_->setTitle(options_.label);

    chipBox_ = new QWidget;
    chipBox_->setObjectName(QStringLiteral("chosenChips"));
    chipFlow_ = new FlowLayout(8, 8, chipBox_);
    field_->setPrefixWidget(chipBox_);

    auto* end = new QWidget;
    auto* endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    loading_ = new AppLoadingIndicator(18, QColor(0x1F, 0x78, 0xFF), end);
    loading_->setObjectName(QStringLiteral("multiSelectLoading"));
    clearAll_ = crossButton(true, end);
    clearAll_->setObjectName(QStringLiteral("multiSelectClearAll"));
    arrow_ = iconLabel(AppIcons::arrowDown(), end);
    endRow->addWidget(loading_);
    endRow->addWidget(clearAll_);
    endRow->addWidget(arrow_);
    field_->setSuffixWidget(end);
    // The choices are emptied before the refresh, so that a new search offers those options again.
    connect(static_cast<QToolButton*>(clearAll_), &QToolButton::clicked, this, [this] {
        chosen_.clear();
        dropSuggestionsCache();
        rebuild();
        Q_EMIT cleared();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    overlay_ = new SearchFieldWithOverlay(field_, this);
    column->addWidget(overlay_);
    overlay_->setFetch([this](QString text) -> QCoro::Task<QVariantList> {
        shown_ = searchOptions(text);
        co_return entryIndices(shown_.size());
    });
    overlay_->setRowBuilder([this](const QVariant& entry) -> QWidget* {
        const int i = entry.toInt();
        if (i < 0 || i >= shown_.size()) return nullptr;
        // The entry for creating an option is told from real ones by its key alone, so no real
        // option may use `kCreateKey`.
        if (shown_[i].key == kCreateKey) return new CreateOptionTile(nameOf(shown_[i]));
        return nameRow(nameOf(shown_[i]));
    });
    connect(overlay_, &SearchFieldWithOverlay::selected, this, [this](const QVariant& entry) {
        const int i = entry.toInt();
        if (i < 0 || i >= shown_.size()) return;
        // Taken as a copy, because the calls below refresh or close the overlay, and a fetch
        // replaces `shown_`.
        const Option o = shown_[i];
        if (o.key == kCreateKey) {
            createOption(nameOf(o));
        } else {
            selectOption(o);
        }
    });
    connect(field_, &CustomTextField::submitted, this, [this] { submitTypedText(); });
    rebuild();
}

// Options already chosen are left out by key. With "Red" chosen and creation allowed, typing "re"
// hides "Red" and offers to create "re"; typing "RED" offers nothing for it, since the name exists
// in another case.
QList<Option> MultiSelectableSearch::searchOptions(const QString& text) const {
    QList<std::optional<QString>> chosenKeys;
    for (const auto& o : chosen_) chosenKeys.append(o.key);
    const QString needle = text.toLower();
    QList<Option> out;
    for (const auto& o : options_.options) {
        if (nameOf(o).toLower().contains(needle) && !chosenKeys.contains(o.key)) out.append(o);
    }
    const QString trimmed = text.trimmed();
    if (options_.canCreate && !trimmed.isEmpty()) {
        bool exists = false;
        // The chosen ones are checked too, because a chosen option need not be among the offered
        // options.
        for (const auto& o : options_.options + chosen_) {
            if (nameOf(o).compare(trimmed, Qt::CaseInsensitive) == 0) exists = true;
        }
        // Put first, so the create entry stands above the partial matches.
        if (!exists) out.prepend(Option{kCreateKey, trimmed, std::nullopt});
    }
    return out;
}

QStringList MultiSelectableSearch::shownNames() const {
    QStringList out;
    if (!overlay_->isOpen()) return out;
    for (const auto& e : overlay_->entries()) {
        const int i = e.toInt();
        if (i >= 0 && i < shown_.size()) out << nameOf(shown_[i]);
    }
    return out;
}

// Null for an index without a chip. The cross is the only tool button in a chip, so the search by
// type finds it.
QWidget* MultiSelectableSearch::removeButton(int chipIndex) const {
    auto* chip = chips_.value(chipIndex);
    return chip ? chip->findChild<QToolButton*>() : nullptr;
}

// A name that matches in full, whatever its case, picks the existing option, so typing "red" takes
// "Red" and creates nothing. An already chosen option ends in selectOption without a change.
void MultiSelectableSearch::submitTypedText() {
    const QString text = field_->input()->text().trimmed();
    if (text.isEmpty()) return;
    for (const auto& o : options_.options) {
        if (nameOf(o).compare(text, Qt::CaseInsensitive) == 0) {
            selectOption(o);
            return;
        }
    }
    createOption(text);
}

// Adds no chip itself: it only asks through the signal, and the owner brings the new option in
// with setOptions or setChosen. While loading, the request is ignored and the typed text stays.
void MultiSelectableSearch::createOption(const QString& text) {
    if (!options_.canCreate || options_.isLoading) return;
    field_->input()->clear();
    overlay_->close(true);
    Q_EMIT createRequested(text);
}

// A key already chosen is ignored, which keeps keys unique among the choices made here. The option
// joins `chosen_` before the field is cleared and the list refreshed, so a fetch started by either
// leaves it out.
void MultiSelectableSearch::selectOption(const Option& option) {
    for (const auto& o : chosen_) {
        if (o.key == option.key) return;
    }
    chosen_.append(option);
    field_->input()->clear();
    dropSuggestionsCache();
    overlay_->close(true);
    Q_EMIT selected(option);
    rebuild();
}

// Needed after each change of `chosen_`, since searchOptions depends on it and earlier suggestions
// no longer fit.
void MultiSelectableSearch::dropSuggestionsCache() { overlay_->refresh(); }

// Only the length of `selected` is compared with the list last passed in. Going from 2 to 3
// replaces the chips, 0 to 0 removes whatever the user had added, and 2 to 2 leaves the chips as
// they are. setChosen replaces them in every case.
void MultiSelectableSearch::setOptions(QList<Option> options, QList<Option> selected) {
    options_.options = std::move(options);
    const bool lengthChanged = selected.size() != options_.selected.size();
    const bool reset = !lengthChanged && selected.isEmpty();
    options_.selected = selected;
    if (lengthChanged || reset) {
        chosen_ = lengthChanged ? selected : QList<Option>{};
        dropSuggestionsCache();
        rebuild();
    }
}

void MultiSelectableSearch::setChosen(QList<Option> chosen) {
    // Recorded as the last passed list too, so the next setOptions compares its length with this
    // one.
    options_.selected = chosen;
    chosen_ = std::move(chosen);
    dropSuggestionsCache();
    rebuild();
}

void MultiSelectableSearch::setLoading(bool loading) {
    options_.isLoading = loading;
    // The loader, the cross and the arrow are switched in rebuild, so the flag alone would change
    // nothing on screen.
    rebuild();
}

// Makes all chips anew from `chosen_`, so each chip's index matches its place in the list.
void MultiSelectableSearch::rebuild() {
    for (auto* chip : chips_) {
        chipFlow_->removeWidget(chip);
        chip->hide();
        // Deletion is put off because rebuild can run inside the click of a chip's own cross,
        // which must outlive its signal. Hiding the chip keeps it from showing until then.
        chip->deleteLater();
    }
    chips_.clear();
    // A field 400 wide allows chips of 352, with the name cut at 320 to leave room for the cross
    // and margins. At 48 or less the result is 0, which means no limit.
    const int maxWidth = std::max(0, field_->width() - 48);
    for (int i = 0; i < chosen_.size(); ++i) {
        auto* chip = new QWidget(chipBox_);
        chip->setObjectName(QStringLiteral("optionChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#optionChip { background: white; border-radius: 8px; }"));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(4);
        auto* name = new QLabel(chip);
        name->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #333333;"));
        const QString full = nameOf(chosen_[i]);
        name->setText(maxWidth > 0 ? name->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, maxWidth - 32)) : full);
        name->setToolTip(full);
        row->addWidget(name);
        auto* remove = crossButton(true, chip);
        remove->setFixedSize(16, 16);
        row->addWidget(remove);
        if (maxWidth > 0) chip->setMaximumWidth(maxWidth);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i >= chosen_.size()) return;
            chosen_.removeAt(i);
            // The index is the place the option had before removal; by now `chosen_` no longer
            // holds it.
            Q_EMIT removed(i);
            dropSuggestionsCache();
            rebuild();
        });
        chipFlow_->addWidget(chip);
        chips_.append(chip);
    }
    chipBox_->setVisible(!chips_.isEmpty());
    field_->setHint(chosen_.isEmpty() ? options_.hint : QString());
    // Exactly one of the three shows: the loader while loading, otherwise the cross when something
    // is chosen and the arrow when nothing is.
    loading_->setVisible(options_.isLoading);
    clearAll_->setVisible(!options_.isLoading && !chosen_.isEmpty());
    arrow_->setVisible(!options_.isLoading && chosen_.isEmpty());
}

}  // namespace tovix
