/*
 * Builds the product search row: a text field, a round clear button and a round on-screen keyboard
 * toggle. Typed edits leave through changed() and toggle taps through keyboardToggled(), while
 * clearing sends the empty query to the controller from here. The toggle shows a state set from
 * outside with setKeyboardShown() and does not flip itself when tapped. The field factory here
 * also builds the inputs of the side pages.
 */
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/grocery_search_field.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovix::grocery {

namespace {

const QColor kSearchBarAccent{0x1F, 0x78, 0xFF};
const QColor kSearchBarFill{0xF5, 0xF5, 0xF5};

}  // namespace

// The object name goes on the inner editor, not on the returned wrapper, so a lookup by that name
// finds the widget that holds the text.
GrocerySearchField* groceryField(const QString& name, const QString& hint, QWidget* parent, int maxLines) {
    auto* f = new GrocerySearchField(parent, maxLines);
    f->editor()->setObjectName(name);
    f->setHint(hint);
    f->setBorderRadius(16);
    f->setFillColor(kSearchBarFill);
    return f;
}

GrocerySearchBar::GrocerySearchBar(GrocceryBloc& bloc, const Names& names, QWidget* parent) : QWidget(parent), bloc_(bloc) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_ = groceryField(names.field, tovix::tr(QStringLiteral("SEARCH_PRODUCT_HINT")), this);
    field_->setPrefixIcon(AppIcons::search(QColor(0x82, 0x82, 0x82), 20));
    field_->setAutofocus(true);
    row->addWidget(field_, 1);
    clear_ = new CircularButton(AppIcons::close(QColor(0xEB, 0x57, 0x57)), this);
    clear_->setObjectName(names.clear);
    clear_->setFixedSize(56, 56);
    row->addWidget(clear_);
    toggle_ = new CircularButton(AppIcons::keyboard(kSearchBarAccent, 24), this);
    toggle_->setObjectName(names.toggle);
    toggle_->setFixedSize(56, 56);
    toggle_->setToolTip(tovix::tr(QStringLiteral("GROCERY_SCREEN_KEYBOARD")));
    row->addWidget(toggle_);
    connect(field_, &GrocerySearchField::changed, this, &GrocerySearchBar::changed);
    // Text put in by a scan or the on-screen keyboard shows the button too.
    connect(input(), &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { clear(); });
    connect(toggle_, &QAbstractButton::clicked, this, &GrocerySearchBar::keyboardToggled);
    clear_->hide();
    // setKeyboardShown() returns early when nothing changes, so the flag starts at the opposite
    // value to force the first painting of the toggle in its off colours.
    keyboardShown_ = true;
    setKeyboardShown(false);
}

QLineEdit* GrocerySearchBar::input() const { return field_->input(); }

void GrocerySearchBar::setKeyboardShown(bool shown) {
    if (keyboardShown_ == shown) return;
    keyboardShown_ = shown;
    toggle_->setAppIcon(AppIcons::keyboard(shown ? QColor(Qt::white) : kSearchBarAccent, 24));
    toggle_->setFill(shown ? kSearchBarAccent : QColor(Qt::transparent));
}

void GrocerySearchBar::clear() {
    input()->clear();
    // The empty query is sent explicitly so that the controller's results are reset along with the
    // field.
    bloc_.add(SearchGrocceryProductEvent{QString()});
    input()->setFocus();
    Q_EMIT cleared();
}

}  // namespace tovix::grocery
