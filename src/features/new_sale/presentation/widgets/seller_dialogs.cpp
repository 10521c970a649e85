/*
 * Builds the two dialogs and the chip with which the sellers of a sale are added, removed and
 * tapped. Each change of the search text in the adding dialog runs one path: the text is matched
 * against the full user list, the rows are rebuilt without people who are already sellers, and the
 * scroll area is sized to the result. A dialog stores its answer before it accepts, because the
 * reader function given to the awaiting coroutine looks at the closing code and then at the stored
 * answer. The chip holds no answer and only calls its two callbacks.
 */
#include "features/new_sale/presentation/widgets/seller_dialogs.h"

#include "core/shared_ui/parts/decorations.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_palettes.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::new_sale {

namespace {

constexpr int kSellerColors = 4;
// Height and gap make a step of 64 px from row to row. fitToWindow() divides by that 64 as a plain
// number, so a change here has to be made there too.
constexpr int kRowHeight = 56;
constexpr int kRowGap = 8;

// One candidate: a dot in the seller's colour and the full name.
class SellerRow : public QAbstractButton {
public:
    SellerRow(QString name, QColor color, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
        setText(std::move(name));
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF9, 0xF9, 0xF9));
        p.drawRoundedRect(rect(), 16, 16);
        // The dot covers x 16 to 28 and the name starts 12 px after it, at 40. In a 56 px row the
        // top of the dot is at 28 - 6 = 22.
        Circle::paint(p, QRectF(16, height() / 2.0 - 6, 12, 12), color_);
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(parts::kDark);
        p.drawText(rect().adjusted(40, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QColor color_;
};

// A square button that paints its icon and nothing else: no background, no pressed look and no
// focus mark.
class IconButton : public QAbstractButton {
public:
    IconButton(AppIcon icon, int size, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)), size_(size) {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
    }
    void setIcon(AppIcon icon) {
        icon_ = std::move(icon);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, icon_.pixmap(QSizeF(size_, size_), devicePixelRatioF()));
    }

private:
    AppIcon icon_;
    int size_;
};

// The id decides when `a` has one, so a user whose name was edited is still the same person.
// Without an id in `a` the whole entities must be equal.
bool sameUser(const UserEntity& a, const UserEntity& b) { return a.id ? a.id == b.id : a == b; }

}  // namespace

// The remainder is taken here, so callers may pass a list position as well as a ready index:
// position 5 and index 1 give the same colour.
QColor sellerColor(qint64 colorIndex) { return AppColors::sellerColor(int(colorIndex % kSellerColors)); }

// The space is kept when a part is absent: a lone first name ends in a space, and no name at all
// gives a single space. The search runs over this same string, so a needle may span both names.
QString sellerFullName(const UserEntity& user) {
    return user.firstName.value_or(QString()) + QStringLiteral(" ") + user.lastName.value_or(QString());
}

// ---- adding a seller ----

SelectSellerDialog::SelectSellerDialog(QList<UserEntity> users, QList<UserEntity> sellers, QWidget* parent)
    : QDialog(parent), users_(std::move(users)), sellers_(std::move(sellers)) {
    setObjectName(QStringLiteral("selectSellerDialog"));
    setFixedWidth(784);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    CircularButton* close = nullptr;
    // The header writes its close button into `close`, so the pointer is null until this call
    // returns and the connection has to come after it.
    column->addLayout(parts::header(tovix::tr(QStringLiteral("NEW_SALE_ADD_SELLER")), this, &close));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    column->addWidget(parts::divider(this));

    auto* hintBox = parts::dashedBox(this);
    auto* hintRow = new QHBoxLayout(hintBox);
    hintRow->setContentsMargins(16, 16, 16, 16);
    hintRow->addWidget(parts::icon(AppIcons::barcodeIcon(32), 32, hintBox));
    hintRow->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_FIND_SELLER_HINT")), 16, false, parts::kGreyText, hintBox, Qt::AlignLeft), 1);
    column->addWidget(hintBox);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("sellerSearch"));
    search_->setPlaceholderText(tovix::tr(QStringLiteral("NEW_SALE_ENTER_SELLER_NAME_HINT")));
    search_->setFixedHeight(56);
    search_->addAction(AppIcons::search().pixmap(QSizeF(20, 20), devicePixelRatioF()), QLineEdit::LeadingPosition);
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #EAEAEA; border-radius: 16px; padding: 0 12px; font-size: 16px; }"));
    column->addWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, &SelectSellerDialog::filter);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The rows take the keys; the area around them is no stop of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    rowsBox_ = new QWidget(scroll_);
    rows_ = new QVBoxLayout(rowsBox_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(kRowGap);
    // The box already has its layout when the scroll area takes it; a layout added after this call
    // would leave the box unseen.
    scroll_->setWidget(rowsBox_);
    column->addWidget(scroll_);
    // An empty needle is contained in every name, so this fills the list with all candidates. It
    // has to come last, since it works on rows_, rowsBox_ and scroll_.
    filter({});
}

void SelectSellerDialog::filter(const QString& text) {
    matches_.clear();
    const QString needle = text.toLower();
    for (int i = 0; i < users_.size(); ++i) {
        // The position in users_ is kept with the match because the colour comes from it: a person
        // found at position 6 has colour 2 whether one row is on show or twenty.
        if (sellerFullName(users_[i]).toLower().contains(needle)) matches_.append({users_[i], i});
    }
    rebuild();
}

void SelectSellerDialog::rebuild() {
    // Empties the layout first. deleteLater() leaves the old rows alive until control is back in
    // the event loop, but they are out of the layout by then; the stretch at the end is an item
    // without a widget, so only the item is deleted.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    int shown = 0;
    for (const auto& [user, position] : matches_) {
        const bool already = std::any_of(sellers_.begin(), sellers_.end(), [&](const UserEntity& s) { return sameUser(s, user); });
        if (already) continue;
        auto* row = new SellerRow(sellerFullName(user), sellerColor(position), rowsBox_);
        row->setObjectName(QStringLiteral("sellerRow"));
        row->setProperty("colorIndex", position % kSellerColors);
        // Copies for the click handler, which runs long after this loop: references into matches_
        // would dangle once the next search clears it.
        const UserEntity chosen = user;
        const qint64 colorIndex = position % kSellerColors;
        connect(row, &QAbstractButton::clicked, this, [this, chosen, colorIndex] {
            // Stored before accept(), as the reader takes result() once the dialog has closed as
            // accepted.
            result_ = SelectedSeller{chosen, colorIndex};
            accept();
        });
        rows_->addWidget(row);
        ++shown;
    }
    // Takes up any height left over, so that a few rows stay at the top at their own size.
    rows_->addStretch();
    // fitToWindow() computes the height from this count, so it is set before the call.
    shown_ = shown;
    fitToWindow();
}

void SelectSellerDialog::fitToWindow() {
    // Shown in an overlay, the window is the one it lies over; before, the one it is made for.
    const QWidget* over = isWindow() ? parentWidget() : this;
    // A dialog that is a window of its own and has no parent finds nothing to measure and takes
    // 900. So does one that is embedded nowhere yet, as when the constructor runs.
    const int windowHeight = over && over->window() != this ? over->window()->height() : 900;
    setMaximumHeight(std::max(200, windowHeight - 64));
    // A long list gets the room left under the header and scrolls; a short one takes its rows.
    const int room = std::max(kRowHeight, windowHeight - 424);
    // With a window of 900 the room is 900 - 424 = 476 px, and 476 / 64 gives 7 whole rows: an
    // eighth match makes the area 476 px high and scrolling.
    if (int(matches_.size()) > room / 64) {
        scroll_->setFixedHeight(room);
    } else {
        // The last row has no gap under it: 3 rows take 3 * 64 - 8 = 184 px. With no rows the sum
        // is -8, which the max turns into 0.
        scroll_->setFixedHeight(std::max(0, shown_ * (kRowHeight + kRowGap) - kRowGap));
    }
}

void SelectSellerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Measured again, because the constructor may have run before the dialog lay over any window
    // and used the 900 px fallback.
    fitToWindow();
    // A badge scanned as the dialog opens, or a name typed, goes into the search.
    search_->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> SelectSellerDialog::visibleRows() const {
    QList<QWidget*> out;
    // Reads the layout and not the children of the box, so rows waiting for deletion are left out;
    // the null check skips the stretch.
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* w = rows_->itemAt(i)->widget()) out.append(w);
    }
    return out;
}

namespace {
std::optional<SelectedSeller> readSeller(SelectSellerDialog* d, int code) {
    // A dialog that is gone counts as closed without an answer, the same as one that was rejected.
    if (!d || code != QDialog::Accepted) return std::nullopt;
    return d->result();
}
std::optional<QString> readMove(ChangeSellerDialog* d, int code) {
    if (!d || code != QDialog::Accepted) return std::nullopt;
    return d->chosenId();
}
}  // namespace

QCoro::Task<std::optional<SelectedSeller>> SelectSellerDialog::open(QWidget* parent, QList<UserEntity> users, QList<UserEntity> sellers) {
    // Made without a parent; the parent is handed to awaitAnswer() together with the dialog and
    // the function that reads its answer.
    auto* dialog = new SelectSellerDialog(std::move(users), std::move(sellers));
    auto waiting = parts::awaitAnswer<SelectSellerDialog, std::optional<SelectedSeller>>(parent, dialog, &readSeller);
    auto out = co_await std::move(waiting);
    co_return out;
}

// ---- removing a seller ----

ChangeSellerDialog::ChangeSellerDialog(QList<UserEntity> users, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("changeSellerDialog"));
    setFixedWidth(784);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    CircularButton* close = nullptr;
    column->addLayout(parts::header(tovix::tr(QStringLiteral("NEW_SALE_DELETE_SELLER")), this, &close));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    column->addWidget(parts::divider(this));
    column->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_CHOOSE_ACTION")), 16, true, parts::kDark, this, Qt::AlignLeft));

    auto* box = parts::dashedBox(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_DELETE_SELLER_AND_MOVE_ITEMS")), 16, false, parts::kDark, box, Qt::AlignLeft));
    QList<Option> options;
    // The key is what choose() stores and the caller gets back. A user without an id has an empty
    // key, and picking that one still counts as a choice, since chosen_ then holds an empty string
    // and not nothing.
    for (const auto& u : users) options.append(Option{u.id.value_or(QString()), sellerFullName(u), std::nullopt});
    SearchOption::Options fieldOptions;
    fieldOptions.label = tovix::tr(QStringLiteral("NEW_SALE_NEW_SELLER"));
    fieldOptions.options = options;
    field_ = new SearchOption(fieldOptions, box);
    field_->setObjectName(QStringLiteral("newSellerField"));
    row->addWidget(field_, 1);
    move_ = parts::button(tovix::tr(QStringLiteral("NEW_SALE_MOVE")), parts::kLightGrey, parts::kError, 160, box);
    move_->setObjectName(QStringLiteral("moveButton"));
    row->addWidget(move_);
    column->addWidget(box);
    connect(field_, &SearchOption::selected, this, [this](const Option& o) { choose(o); });
    connect(move_, &QAbstractButton::clicked, this, [this] {
        // Pressing the button before a seller is picked ends the dialog like the close button
        // does: readMove() sees a code other than Accepted and the caller gets nothing.
        if (chosen_) {
            accept();
        } else {
            reject();
        }
    });
}

QCoro::Task<std::optional<QString>> ChangeSellerDialog::open(QWidget* parent, QList<UserEntity> users) {
    auto* dialog = new ChangeSellerDialog(std::move(users));
    auto waiting = parts::awaitAnswer<ChangeSellerDialog, std::optional<QString>>(parent, dialog, &readMove);
    auto out = co_await std::move(waiting);
    co_return out;
}

// ---- seller chip ----

SellerTile::SellerTile(Option option, std::function<void()> onTap, std::function<void()> onDelete, bool isSelected, QColor color,
                       QWidget* parent)
    : QWidget(parent), option_(std::move(option)), onTap_(std::move(onTap)), onDelete_(std::move(onDelete)), selected_(isSelected),
      color_(std::move(color)) {
    setObjectName(QStringLiteral("sellerTile"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    QFont f = font();
    f.setPixelSize(14);
    // Set on the widget, not just used for measuring: paintEvent() draws with the widget's font,
    // and the width below fits only that one.
    setFont(f);
    const int textWidth = QFontMetrics(f).horizontalAdvance(label());
    // Margin, dot, gap, label, gap, delete icon, margin. A label of 100 px gives a chip of 174 px.
    setFixedWidth(16 + 10 + 8 + textWidth + 8 + 20 + 12);
    // The icon's colour is chosen once, here; the class offers no way to change the selection of a
    // finished chip.
    auto* del = new IconButton(AppIcons::close(selected_ ? QColor(Qt::white) : QColor(0xEB5757), 20), 20, this);
    del->setObjectName(QStringLiteral("sellerTileDelete"));
    // The chips are reached by the pointer; the keys stay with the sale screen's own chain.
    del->setFocusPolicy(Qt::NoFocus);
    // Mirrors the last two terms of the width: at 174 px the icon starts at 142, 8 px after the
    // label ends at 134. The 10 centres 20 px in a height of 40.
    del->move(width() - 12 - 20, 10);
    connect(del, &QAbstractButton::clicked, this, [this] {
        if (onDelete_) onDelete_();
    });
    delete_ = del;
}

QString SellerTile::label() const { return option_.name.value_or(QString()); }

void SellerTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? color_ : QColor(0xF5, 0xF5, 0xF5));
    p.drawRoundedRect(rect(), kRadius, kRadius);
    Circle::paint(p, QRectF(16, height() / 2.0 - 5, 10, 10), selected_ ? QColor(Qt::white) : color_);
    p.setPen(selected_ ? QColor(Qt::white) : QColor(0x6F, 0x6F, 0x6F));
    // The label starts at 34 = 16 + 10 + 8 and leaves 40 = 8 + 20 + 12 for the icon's side, which
    // is exactly the measured text width. These numbers and the sum in the constructor must change
    // together.
    p.drawText(QRect(34, 0, width() - 34 - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

// A tap counts on release and inside the chip, so sliding off before letting go cancels it. A
// click on the delete icon is accepted by that button and does not arrive here as a tap.
void SellerTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace tovix::new_sale
