/*
 * Builds three page-top widgets out of project buttons, fields and labels, wired so that user
 * actions leave as signals. The search bar passes on its field's text changes and its filter
 * button's clicks, and takes the filter's open state from outside. The tab row keeps three lists
 * in step by index (chips, warning marks, labels) and puts every change of selection or warning
 * through one restyling pass. A tab click or a close click changes nothing here; the owner answers
 * the signal.
 */
#include "core/shared_ui/page/page_header.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tovix {

PageSearchBar::PageSearchBar(const QString& hintText, FormatterList inputFormatters, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_ = new CustomTextField(this);
    field_->setHint(hintText);
    field_->input()->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    if (!inputFormatters.empty()) {
        // The line edit does not take ownership of a validator, so it is made the parent and the
        // two die together. The formatters are moved out, so the parameter must not be read after
        // this.
        field_->input()->setValidator(new FormatterValidator(std::move(inputFormatters), field_->input()));
    }
    auto* icon = new QLabel(field_);
    icon->setObjectName(QStringLiteral("searchIcon"));
    icon->setFixedWidth(48);
    icon->setAlignment(Qt::AlignCenter);
    const AppIcon search = AppIcons::search();
    // Rendered at the label's device pixel ratio, so the icon stays sharp on a scaled screen.
    icon->setPixmap(search.pixmap(search.size(), icon->devicePixelRatioF()));
    field_->setPrefixWidget(icon);
    field_->setPadding(16, 16);
    row->addWidget(field_, 1);
    filter_ = new FilterButton(this);
    row->addWidget(filter_);
    connect(field_, &CustomTextField::changed, this, &PageSearchBar::changed);
    connect(filter_, &QAbstractButton::clicked, this, &PageSearchBar::filterTapped);
}

QString PageSearchBar::text() const { return field_->input()->text(); }

void PageSearchBar::setText(const QString& text) { field_->input()->setText(text); }

void PageSearchBar::setFilterOpen(bool open) { filter_->setOpen(open); }

PageTabSelection::PageTabSelection(QStringList tabs, int selectedIndex, std::optional<int> warningIndex, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), selected_(selectedIndex), warning_(warningIndex) {
    auto* flow = new FlowLayout(8, 16, this);
    const AppIcon warning = AppIcons::warningTriangular({}, 20);
    for (int i = 0; i < tabs_.size(); ++i) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* mark = new QLabel(content);
        mark->setObjectName(QStringLiteral("tabWarning"));
        mark->setFixedSize(20, 20);
        mark->setPixmap(warning.pixmap(QSizeF(20, 20), mark->devicePixelRatioF()));
        auto* label = new QLabel(tabs_[i], content);
        label->setObjectName(QStringLiteral("tabLabel"));
        row->addWidget(mark);
        row->addWidget(label);
        auto* chip = new WidgetButton(content, this);
        chip->setObjectName(QStringLiteral("tabChip"));
        chip->setPadding(16, 8, 16, 8);
        // The click just reports the index, captured by value for this chip. The highlight stays
        // where it was until setSelectedIndex is called.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabSelected(i); });
        flow->addWidget(chip);
        // The three lists grow together, so one index reaches the chip, the mark and the label of
        // the same tab; the other methods rely on this.
        chips_.append(chip);
        marks_.append(mark);
        labels_.append(label);
    }
    restyle();
}

void PageTabSelection::setSelectedIndex(int index) {
    selected_ = index;
    restyle();
}

// Stops at the shorter list: with three tabs and two new texts the third keeps its words, and a
// fourth text is ignored. Chips are neither added nor removed.
void PageTabSelection::setTabTexts(const QStringList& tabs) {
    for (int i = 0; i < labels_.size() && i < tabs.size(); ++i) {
        if (tabs_[i] == tabs[i]) continue;
        tabs_[i] = tabs[i];
        labels_[i]->setText(tabs[i]);
        chips_[i]->updateGeometry();
    }
    if (layout()) layout()->invalidate();
}

void PageTabSelection::setWarningIndex(std::optional<int> index) {
    warning_ = index;
    restyle();
}

// Asks isHidden rather than isVisible, because a mark inside a page that is not on screen yet is
// not visible even when it has been switched on.
bool PageTabSelection::chipHasWarning(int index) const { return index >= 0 && index < marks_.size() && !marks_[index]->isHidden(); }

// Reads the highlight back from the fill that restyle sets: alpha 255 for the selected chip, 0 for
// the transparent rest.
bool PageTabSelection::chipIsHighlighted(int index) const {
    return index >= 0 && index < chips_.size() && chips_[index]->fill().alpha() > 0;
}

int PageTabSelection::heightForWidth(int w) const { return layout()->heightForWidth(w); }

// A selected index outside the list, such as -1, simply leaves no chip highlighted.
void PageTabSelection::restyle() {
    for (int i = 0; i < chips_.size(); ++i) {
        const bool selected = i == selected_;
        chips_[i]->setFill(selected ? QColor(0xF5, 0xF5, 0xF5) : QColor(Qt::transparent));
        labels_[i]->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: %1;")
                                      .arg(selected ? QStringLiteral("#333333") : QStringLiteral("#BDBDBD")));
        // An empty warning index hides all marks. A hidden mark takes no room in its row, so the
        // chip's width changes and its geometry has to be announced again below.
        marks_[i]->setVisible(warning_ && *warning_ == i);
        chips_[i]->updateGeometry();
    }
    if (layout()) layout()->invalidate();
}

CustomTitleClose::CustomTitleClose(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customTitleClose"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    // On the label itself: a page's own sheet may style its other titles otherwise.
    title_->setStyleSheet(QStringLiteral("color:#161616;font-size:24px;font-weight:700;"));
    row->addWidget(title_, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("customTitleCloseButton"));
    connect(close, &QAbstractButton::clicked, this, &CustomTitleClose::closeRequested);
    row->addWidget(close);
    close_ = close;
}

}  // namespace tovix
