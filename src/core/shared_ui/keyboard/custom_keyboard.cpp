/*
 * On-screen keyboard with Latin, Cyrillic and numeric layouts that reports each tap as a string
 * through keyPressed and edits no text itself. rebuild creates the rows for currentLayout_ and
 * fills keys_, through which refreshKeys later applies shift and the pressed highlight without
 * building anew. A tap on a character goes through applyShift to handleKeyPress; holding a letter
 * that has variants opens a panel whose choice ends in handleKeyPress too. Control keys go to
 * handleSpecial, where a layout switch is deferred because it replaces the very key being clicked.
 */
#include "core/shared_ui/keyboard/custom_keyboard.h"

#include "core/shared_ui/keyboard/keyboard_key.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

namespace KeyboardLayouts {
namespace {
// Each list begins with the plain letter, so the panel offers it beside its accented forms. The
// table is built on first use and then shared.
const QHash<QString, QStringList>& latin() {
    static const QHash<QString, QStringList> m{
        {"a", QString::fromUtf8("a à á â ä æ ã å ā").split(' ')},
        {"A", QString::fromUtf8("A À Á Â Ä Æ Ã Å Ā").split(' ')},
        {"e", QString::fromUtf8("e è é ê ë ē ė ę").split(' ')},
        {"E", QString::fromUtf8("E È É Ê Ë Ē Ė Ę").split(' ')},
        {"i", QString::fromUtf8("i ì í î ï ī į ı").split(' ')},
        {"I", QString::fromUtf8("I Ì Í Î Ï Ī Į İ").split(' ')},
        {"o", QString::fromUtf8("o ò ó ô ö œ ø ō õ").split(' ')},
        {"O", QString::fromUtf8("O Ò Ó Ô Ö Œ Ø Ō Õ").split(' ')},
        {"u", QString::fromUtf8("u ù ú û ü ū ů").split(' ')},
        {"U", QString::fromUtf8("U Ù Ú Û Ü Ū Ů").split(' ')},
        {"c", QString::fromUtf8("c ç ć č").split(' ')},
        {"C", QString::fromUtf8("C Ç Ć Č").split(' ')},
        {"n", QString::fromUtf8("n ñ ń").split(' ')},
        {"N", QString::fromUtf8("N Ñ Ń").split(' ')},
        {"s", QString::fromUtf8("s ß ś š").split(' ')},
        {"S", QString::fromUtf8("S Ś Š").split(' ')},
        {"y", QString::fromUtf8("y ÿ").split(' ')},
        {"Y", QString::fromUtf8("Y Ÿ").split(' ')},
        {"z", QString::fromUtf8("z ž ź ż").split(' ')},
        {"Z", QString::fromUtf8("Z Ž Ź Ż").split(' ')},
    };
    return m;
}
const QHash<QString, QStringList>& cyrillic() {
    static const QHash<QString, QStringList> m{
        {QString::fromUtf8("е"), QString::fromUtf8("е ё").split(' ')},
        {QString::fromUtf8("Е"), QString::fromUtf8("Е Ё").split(' ')},
        {QString::fromUtf8("и"), QString::fromUtf8("и й").split(' ')},
        {QString::fromUtf8("И"), QString::fromUtf8("И Й").split(' ')},
        {QString::fromUtf8("й"), QString::fromUtf8("й").split(' ')},
        {QString::fromUtf8("у"), QString::fromUtf8("у ю").split(' ')},
        {QString::fromUtf8("У"), QString::fromUtf8("У Ю").split(' ')},
        {QString::fromUtf8("а"), QString::fromUtf8("а я").split(' ')},
        {QString::fromUtf8("А"), QString::fromUtf8("А Я").split(' ')},
        {QString::fromUtf8("о"), QString::fromUtf8("о ё").split(' ')},
        {QString::fromUtf8("О"), QString::fromUtf8("О Ё").split(' ')},
        {QString::fromUtf8("ь"), QString::fromUtf8("ь ъ").split(' ')},
    };
    return m;
}
}  // namespace
// A letter without an entry yields a list of itself alone; rebuild takes fewer than two variants
// to mean no long press.
QStringList getLatinVariants(const QString& key) { return latin().value(key, QStringList{key}); }
QStringList getCyrillicVariants(const QString& key) { return cyrillic().value(key, QStringList{key}); }
}  // namespace KeyboardLayouts

namespace {
const QColor kKeyGrey(0xF1, 0xF3, 0xF5);
const QColor kRed(0xEB, 0x57, 0x57);

// A character key that reports a long press instead of a tap once held long enough.
class LongPressKey : public KeyboardKey {
public:
    using KeyboardKey::KeyboardKey;
    // Left empty for a letter without variants: no timer starts, and the key reports a tap however
    // long it is held.
    std::function<void()> onLongPress;
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        longPressed_ = false;
        if (onLongPress) {
            timer_.setSingleShot(true);
            timer_.start(CustomKeyboard::kLongPressMs);
            // The timeout is connected anew on each press, so the old connection goes first;
            // otherwise the second hold would call onLongPress twice.
            QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
            QObject::connect(&timer_, &QTimer::timeout, this, [this] {
                longPressed_ = true;
                if (onLongPress) onLongPress();
            });
        }
        KeyboardKey::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        timer_.stop();
        const bool inside = rect().contains(e->position().toPoint());
        KeyboardKey::mouseReleaseEvent(e);
        // A hold that has already opened the panel must not type the letter as well, and sliding
        // off the key before letting go cancels the tap.
        if (!longPressed_ && inside && onTap) onTap();
    }

private:
    QTimer timer_;
    bool longPressed_ = false;
};

// The transparent layer over the window that closes the variant panel when tapped.
class VariantLayer : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onOutside;

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (onOutside) onOutside();
    }
};
}  // namespace

CustomKeyboard::CustomKeyboard(const QString& layout, QWidget* parent)
    : QWidget(parent), hostLayout_(layout), currentLayout_(layout) {
    setObjectName(QStringLiteral("customKeyboard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#customKeyboard { background: white; border-top-left-radius: 32px; border-top-right-radius: 32px; }"));
    // The layout must exist before rebuild, which adds the rows to it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    rebuild();
}

void CustomKeyboard::setHostLayout(const QString& layout) {
    // hostLayout_ is what the owner asked for, currentLayout_ what is shown. Setting the same host
    // layout again changes nothing, so a layout the user switched to by key survives it.
    if (layout == hostLayout_) return;
    hostLayout_ = layout;
    currentLayout_ = layout;
    rebuild();
}

// Only single characters are raised; a longer string is returned as it is.
QString CustomKeyboard::applyShift(const QString& value) const { return shift_ && value.size() == 1 ? value.toUpper() : value; }

// Every layout but "latin" looks in the Cyrillic table. Digits have no entry there, so on the
// numeric layout "1" yields only itself and gets no long press.
QStringList CustomKeyboard::variantsOf(const QString& letter) const {
    return currentLayout_ == QLatin1String("latin") ? KeyboardLayouts::getLatinVariants(letter)
                                                    : KeyboardLayouts::getCyrillicVariants(letter);
}

void CustomKeyboard::rebuild() {
    // The variant panel is a child of the window, not of the rows, so hiding the rows would leave
    // it on screen.
    closeVariants();
    // Cleared before the old rows are given up, so that refreshKeys never meets a key about to be
    // deleted.
    keys_.clear();
    if (rows_) {
        // Hidden at once because deletion waits for the event loop; a hidden widget takes no room
        // in the layout, so old and new rows do not share the space meanwhile.
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget(this);
    layout()->addWidget(rows_);
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto addRow = [&]() {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);  // 4 on each side of every key
        column->addLayout(row);
        return row;
    };
    // `id` is the key's name in keys_, `flex` its share of the row's width. The bottom letter row
    // uses 1 + 1 + 3 + 2 = 7 shares, three of them for the space bar.
    auto special = [&](QHBoxLayout* row, const QString& id, const QString& text, KeySymbol symbol, int flex,
                       KeyboardAction action, const QString& actionValue, std::optional<QColor> specialColor = {}) {
        auto* key = new KeyboardKey(text, kKeyGrey, specialColor.value_or(AppIcons::kBrandBlue), rows_);
        key->setSymbol(symbol);
        key->setFixedHeight(48);
        key->setObjectName(QStringLiteral("key_") + id);
        key->setPointSize(16);
        connect(key, &QAbstractButton::clicked, this, [this, action, actionValue] { handleSpecial(action, actionValue); });
        row->addWidget(key, flex);
        keys_.insert(id, key);
    };
    auto letters = [&](QHBoxLayout* row, const QString& chars) {
        for (const QString& letter : chars.split(' ', Qt::SkipEmptyParts)) {
            auto* key = new LongPressKey(letter, kKeyGrey, Qt::black, rows_);
            key->setFixedHeight(48);
            key->setObjectName(QStringLiteral("key_") + letter);
            // Shift is applied at the moment of the tap, not when the key is built, so toggling it
            // needs no rebuild.
            key->onTap = [this, letter] { handleKeyPress(applyShift(letter)); };
            if (variantsOf(letter).size() >= 2) {
                key->onLongPress = [this, key, letter] {
                    QStringList shifted;
                    // The variants follow shift as well: with it on, holding "e" offers "E", "È",
                    // "É" and so on.
                    for (const auto& v : variantsOf(letter)) shifted << applyShift(v);
                    showVariants(key, shifted);
                };
            }
            row->addWidget(key, 1);
            keys_.insert(letter, key);
        }
    };

    if (currentLayout_ == QLatin1String("numeric")) {
        for (const QString& r : {QStringLiteral("1 2 3"), QStringLiteral("4 5 6"), QStringLiteral("7 8 9")}) {
            auto* row = addRow();
            letters(row, r);
        }
        auto* last = addRow();
        // The colon in a "switch:" id is what refreshKeys goes by to leave the key's label alone.
        special(last, QStringLiteral("switch:cyrillic"), QStringLiteral("ABC"), KeySymbol::none, 1,
                KeyboardAction::switchLayout, QStringLiteral("cyrillic"));
        letters(last, QStringLiteral("0"));
        special(last, QStringLiteral("backspace"), QString(), KeySymbol::backspace, 1, KeyboardAction::backspace, {}, kRed);
    } else {
        // Any name other than "numeric" and "latin" gives the Cyrillic rows.
        const bool isLatin = currentLayout_ == QLatin1String("latin");
        const QStringList rows = isLatin ? QStringList{"q w e r t y u i o p", "a s d f g h j k l", "z x c v b n m"}
                                         : QStringList{QString::fromUtf8("й ц у к е н г ш щ з х"),
                                                       QString::fromUtf8("ф ы в а п р о л д ж э"),
                                                       QString::fromUtf8("я ч с м и т ь б ю")};
        letters(addRow(), rows[0]);
        letters(addRow(), rows[1]);
        auto* third = addRow();
        // Shift and backspace fill up the shorter row: nine Cyrillic letters and these two make 11
        // keys, as many as in each row above.
        special(third, QStringLiteral("shift"), QString(), KeySymbol::shift, 1, KeyboardAction::shift, {});
        letters(third, rows[2]);
        special(third, QStringLiteral("backspace"), QString(), KeySymbol::backspace, 1, KeyboardAction::backspace, {}, kRed);
        auto* fourth = addRow();
        special(fourth, QStringLiteral("switch:numeric"), QStringLiteral("123"), KeySymbol::none, 1,
                KeyboardAction::switchLayout, QStringLiteral("numeric"));
        const QString other = isLatin ? QStringLiteral("cyrillic") : QStringLiteral("latin");
        special(fourth, QStringLiteral("switch:") + other, QString(), KeySymbol::globe, 1, KeyboardAction::switchLayout, other);
        special(fourth, QStringLiteral("space"), isLatin ? QStringLiteral("Space") : QString::fromUtf8("Пробел"),
                KeySymbol::none, 3, KeyboardAction::space, {});
        special(fourth, QStringLiteral("enter"), isLatin ? QStringLiteral("Return") : QString::fromUtf8("Ввод"),
                KeySymbol::none, 2, KeyboardAction::enter, {});
    }
    rows_->show();
    // shift_ outlives a rebuild, so the new keys need their labels and colours set from it.
    refreshKeys();
}

void CustomKeyboard::refreshKeys() {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        const QString& id = it.key();
        KeyboardKey* key = it.value();
        if (id == QLatin1String("shift")) {
            key->setColors(shift_ ? AppIcons::kBrandBlue : kKeyGrey, shift_ ? Qt::white : AppIcons::kBrandBlue);
        } else if (!id.contains(':') && id != QLatin1String("backspace") && id != QLatin1String("space") &&
                   id != QLatin1String("enter")) {
            // The id is the lower-case letter and stays fixed; only the label follows shift, so
            // "q" shows "Q" while its id is still "q".
            key->setText(applyShift(id));
            key->setColors(kKeyGrey, id == pressed_ ? Qt::white : Qt::black);
        }
    }
}

void CustomKeyboard::handleKeyPress(const QString& value) {
    // Brought to lower case to match the ids in keys_: "Q" highlights the key "q". A variant such
    // as "é" matches no id, so no key lights up.
    pressed_ = value.toLower() == value ? value : value.toLower();
    refreshKeys();
    Q_EMIT keyPressed(value);
    QPointer<CustomKeyboard> self(this);
    QTimer::singleShot(kResetMs, this, [self] {
        if (!self) return;
        self->pressed_.clear();
        // Shift holds for one character: it ends with the highlight, kResetMs after the tap, and
        // not at once.
        self->shift_ = false;
        self->refreshKeys();
    });
}

// Backspace, enter and space go out through the same signal as letters, the first two as the
// control characters 0x08 and 0x0A. None of them clears shift_, so a shift set before a space
// still applies to the next letter.
void CustomKeyboard::handleSpecial(KeyboardAction action, const QString& actionValue) {
    switch (action) {
    case KeyboardAction::backspace:
        Q_EMIT keyPressed(QString(QChar(0x08)));
        break;
    case KeyboardAction::enter:
        Q_EMIT keyPressed(QString(QChar(0x0A)));
        break;
    case KeyboardAction::space:
        Q_EMIT keyPressed(QStringLiteral(" "));
        break;
    case KeyboardAction::shift:
        shift_ = !shift_;
        refreshKeys();
        break;
    case KeyboardAction::switchLayout:
        // Without a target layout nothing changes and no signal is sent.
        if (actionValue.isEmpty()) return;
        currentLayout_ = actionValue;
        // Deferred: the pressed key belongs to the rows being replaced.
        QTimer::singleShot(0, this, [this] { rebuild(); });
        // Sent while the old rows still stand, although currentLayout_ already names the new
        // layout.
        Q_EMIT layoutChanged(actionValue);
        break;
    }
}

void CustomKeyboard::closeVariants() {
    if (panel_) {
        panel_->hide();
        // Deleted later, not here: the call can come from a press on the layer itself or a click
        // on one of its keys, whose handlers are still running.
        panel_->deleteLater();
    }
    panel_ = nullptr;
}

void CustomKeyboard::showVariants(KeyboardKey* anchor, const QStringList& variants) {
    // At most one panel is open; a new one replaces the old.
    closeVariants();
    QWidget* top = window();
    auto* layer = new VariantLayer(top);
    layer->setObjectName(QStringLiteral("keyboardVariantLayer"));
    // The layer covers the whole window, so a press beside the panel reaches it and closes the
    // panel instead of acting on what lies below.
    layer->setGeometry(top->rect());
    layer->onOutside = [this] { closeVariants(); };
    auto* panel = new QWidget(layer);
    panel->setObjectName(QStringLiteral("keyboardVariantPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#keyboardVariantPanel { background: white; border-radius: 28px; border: 1px solid #EAEAEA; }"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (const auto& v : variants) {
        auto* item = new KeyboardKey(v, Qt::white, Qt::black, panel);
        item->setObjectName(QStringLiteral("variant_") + v);
        item->setPointSize(20);
        // 52 wide and 48 high. The eight variants of "e" with the 4-pixel margins come to 8 * 52 +
        // 8 = 424 pixels across.
        item->setFixedSize(16 + 16 + 20, 8 + 8 + 32);
        connect(item, &QAbstractButton::clicked, this, [this, v] {
            // Closed before the character is handled; the deferred deletion keeps this key alive
            // until its click is done.
            closeVariants();
            handleKeyPress(v);
        });
        row->addWidget(item);
    }
    // The panel has no parent layout to size it, so it takes the size of its row here, before
    // being placed.
    panel->adjustSize();
    const QPoint at = anchor->mapTo(top, QPoint(0, 0));
    // The panel is 48 + 4 + 4 = 56 high, so raising it 60 above the key's top edge leaves a gap of
    // 4.
    panel->move(at.x(), at.y() - 60);
    // The panel goes with the key: gone when the key is.
    connect(anchor, &QObject::destroyed, layer, &QObject::deleteLater);
    layer->show();
    layer->raise();
    // Holds the layer and not the inner panel, so that closeVariants removes both together.
    panel_ = layer;
}

}  // namespace tovix
