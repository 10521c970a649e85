/*
 * Lays out the characteristics block of the product form and reports the user's choices through
 * callbacks passed in by the caller. Brand, supplier and custom field pickers fill a two-column
 * grid; below it come the category tree with its search box and a description editor that the
 * caller hands in. The category model is filled when its section is built: a click or key there
 * only calls back with an id and changes no row itself. In the editor, buttons and shortcut keys
 * share one path: change the document, then read the state at the caret back into the toolbar.
 */
#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/widgets/description_html_converter.h"
#include "features/create_product/presentation/widgets/product_custom_field_select.h"
#include "features/create_product/presentation/widgets/product_form_parts.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::create_product {

namespace {

// Pasted HTML passes through the description reader; nothing is ever loaded.
class DescriptionTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    // The toolbar's keys; true when the key was a format.
    std::function<bool(QKeyEvent*)> onFormatKey;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The hook sees the key first, and a key it takes never reaches QTextEdit. With no hook
        // set, typing works as in a plain QTextEdit.
        if (onFormatKey && onFormatKey(e)) return;
        QTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override {
        // HTML wins when the clipboard carries both forms, so the formats the reader knows survive
        // the paste. The fragment copies the content of the temporary document, which may
        // therefore die at the end of this block.
        if (source->hasHtml()) {
            QTextDocument reduced;
            documentFromHtml(reduced, source->html());
            textCursor().insertFragment(QTextDocumentFragment(&reduced));
            return;
        }
        // Plain text takes on the character format at the caret and replaces the selection, if
        // there is one.
        if (source->hasText()) textCursor().insertText(source->text());
    }
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText() || source->hasHtml(); }
    // An empty answer for every resource type and URL keeps the editor from fetching images or
    // style sheets, even when the document names them.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Makes one toolbar toggle; the alignment buttons pass an empty text and get an icon afterwards. A
// checkable button flips itself on a click, so each click handler must end in refreshToolbar,
// which sets the check from the document again.
QToolButton* descriptionToolButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFixedSize(40, 40);
    // Focus by Tab only: a mouse click on a format leaves the focus, and with it the caret and
    // selection, in the text.
    b->setFocusPolicy(Qt::TabFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { background: white; border: none; border-radius: 12px; color: #8C8C8C; font-weight: 700; }"
                                    "QToolButton:checked { color: #1F78FF; }"
                                    "QToolButton:focus { border: 2px solid #1F78FF; }"));
    return b;
}

// Four lines set as the alignment sets a paragraph's: grey, blue while chosen.
QIcon alignmentIcon(Qt::Alignment align) {
    QIcon icon;
    // The button picks the Off or On picture by its checked state, so choosing an alignment needs
    // no icon change.
    for (const auto& [state, colour] : {std::pair{QIcon::Off, QColor(0x8C, 0x8C, 0x8C)}, std::pair{QIcon::On, QColor(0x1F, 0x78, 0xFF)}}) {
        QPixmap picture(40, 40);
        // The ratio must be set before the painter opens. It turns the 40 pixel picture into a 20
        // by 20 drawing area, which the coordinates below assume.
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        for (int line = 0; line < 4; ++line) {
            const qreal width = align == Qt::AlignJustify || line % 2 == 0 ? 16 : 10;
            const qreal left = align == Qt::AlignRight ? 18 - width : align == Qt::AlignHCenter ? 10 - width / 2
                                                                                                : 2;
            const qreal y = 4 + line * 4;
            p.drawLine(QPointF(left, y), QPointF(left + width, y));
        }
        // Painting has to be finished before the icon takes the picture.
        p.end();
        icon.addPixmap(picture, QIcon::Normal, state);
    }
    return icon;
}

// Lets the caller alter a copy of the caret's block format and then merges it into the document.
// With a selection, the merge reaches every block the selection touches.
void mergeBlockFormat(QTextEdit* editor, const std::function<void(QTextBlockFormat&)>& change) {
    QTextCursor c = editor->textCursor();
    QTextBlockFormat f = c.blockFormat();
    change(f);
    c.mergeBlockFormat(f);
    editor->setTextCursor(c);
}

// Turns the caret's block into a heading, or into a paragraph at level 0. The level goes into the
// block format and the look into the character formats, so both have to be changed together.
void applyHeading(QTextEdit* editor, int level) {
    QTextCursor c = editor->textCursor();
    // Groups the three format changes into one undo step; without it a single undo would leave a
    // heading level without its look, or the reverse.
    c.beginEditBlock();
    QTextBlockFormat f = c.blockFormat();
    f.setHeadingLevel(level);
    c.setBlockFormat(f);
    // The heading look covers the whole block.
    QTextCursor whole = c;
    whole.select(QTextCursor::BlockUnderCursor);
    QTextCharFormat look;
    applyHeadingLook(look, level);
    // Set after applyHeadingLook so that this weight is the one that counts. Normal text is
    // DemiBold here, not Normal, and the bold button relies on that when it switches between
    // DemiBold and Bold.
    look.setFontWeight(level > 0 ? QFont::Bold : QFont::DemiBold);
    whole.mergeCharFormat(look);
    // The merge above reaches existing characters; this one sets the format of the block itself,
    // so text typed into an empty block gets the look too.
    c.mergeBlockCharFormat(look);
    c.endEditBlock();
    editor->setTextCursor(c);
}

// Takes the block out of its list when the list already has this style. Otherwise a new list is
// created, which also covers switching from bullets to numbers.
void toggleList(QTextEdit* editor, QTextListFormat::Style style) {
    QTextCursor c = editor->textCursor();
    if (QTextList* list = c.currentList(); list && list->format().style() == style) {
        list->remove(c.block());
        // The format must be read after the removal. One read earlier would still name the list
        // and put the block back into it.
        QTextBlockFormat f = c.blockFormat();
        // QTextList::remove adds the list's indent to the block, so without this reset the
        // paragraph would stay shifted to the right.
        f.setIndent(0);
        c.setBlockFormat(f);
        return;
    }
    c.createList(style);
}

}  // namespace

// ---------------------------------------------------------------- categories

void CategoryListModel::setCategories(const QList<CategoryNodeEntity>& all, const QSet<QString>& selected, const QSet<QString>& expanded,
                                      const QString& query) {
    // A full reset, because a new query or expansion can change any number of rows. Views drop
    // their current index on a reset, so a keyboard position does not survive this call.
    beginResetModel();
    rows_ = filterVisibleCategories(all, expanded, query);
    // Parents come from the full list, not the visible rows, so a collapsed branch still counts as
    // a branch and keeps its arrow.
    parents_ = parentIdsOf(all);
    selected_ = selected;
    expanded_ = expanded;
    endResetModel();
}

// Derives everything from the visible rows and the three id sets, so nothing is stored per row. An
// invalid index, a row past the end or an unknown role gives an empty value.
QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const auto& c = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        const bool branch = parents_.contains(c.id);
        const QString arrow = branch ? (expanded_.contains(c.id) ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) : QStringLiteral("   ");
        // The tree is drawn as text in a flat list: four spaces per level, then the arrow or
        // blanks in its place. A closed branch at level 2 reads as eight spaces, the arrow and the
        // name.
        return QString(int(c.level) * 4, QLatin1Char(' ')) + arrow + c.name;
    }
    case Qt::CheckStateRole: return selected_.contains(c.id) ? Qt::Checked : Qt::Unchecked;
    case LevelRole: return qint64(c.level);
    case HasChildrenRole: return parents_.contains(c.id);
    case ExpandedRole: return expanded_.contains(c.id);
    case IdRole: return c.id;
    default: return {};
    }
}

CategorySection::CategorySection(const CategoryInputs& in, QWidget* parent) : QWidget(parent), in_(in) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new QLabel(tovix::tr(QStringLiteral("CATEGORY")), this);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #8C8C8C;"));
    column->addWidget(label);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("productCategoryBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#productCategoryBox { border: 1px solid #EAEAEA; border-radius: 24px; }"));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 16, 16, 16);
    search_ = new QLineEdit(box);
    search_->setObjectName(QStringLiteral("productCategorySearch"));
    search_->setPlaceholderText(tovix::tr(QStringLiteral("SEARCH_CATEGORIES")));
    search_->setText(in.query);
    auto onQuery = in.onQueryChanged;
    // textEdited fires for typing only, so the setText above does not report the query back to the
    // caller. The query goes out trimmed and in lower case: " Shoes " arrives as "shoes".
    connect(search_, &QLineEdit::textEdited, this, [onQuery](const QString& t) {
        if (onQuery) onQuery(t.trimmed().toLower());
    });
    inner->addWidget(search_);
    model_ = new CategoryListModel(this);
    model_->setCategories(in.categories, in.selected, in.expanded, in.query);
    // The spinner shows only while there is nothing to list yet; a reload with categories present
    // keeps them on screen. The other label covers both an empty catalogue and a query without
    // matches.
    if (in.loading && in.categories.isEmpty()) {
        inner->addWidget(new AppLoadingIndicator(24, QColor(0x1F, 0x78, 0xFF), box), 0, Qt::AlignHCenter);
    } else if (model_->rows().isEmpty()) {
        inner->addWidget(new QLabel(tovix::tr(QStringLiteral("NOTHING_FOUND")), box));
    }
    list_ = new QListView(box);
    list_->setObjectName(QStringLiteral("productCategoryList"));
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    list_->setMaximumHeight(360);
    // Grows with the rows up to the maximum set above: 3 rows ask for 104, 11 rows for exactly
    // 360, and from there on the list scrolls.
    list_->setMinimumHeight(std::min<int>(360, int(model_->rows().size()) * 32 + 8));
    list_->setVisible(!model_->rows().isEmpty());
    list_->installEventFilter(this);
    // Both filters are needed: keys arrive at the list itself, mouse events at its viewport.
    list_->viewport()->installEventFilter(this);
    inner->addWidget(list_);
    if (in.onAddCategory) {
        add_ = new ProductGrayButton(tovix::tr(QStringLiteral("ADD_NEW_CATEGORY")), in.onAddCategory, AppIcons::plus(AppIcons::kBrandBlue, 24), 0, true, box);
        add_->setObjectName(QStringLiteral("productAddCategory"));
        inner->addWidget(add_);
    }
    column->addWidget(box);
}

// Turns keys and clicks on a row into the two callbacks. Returning true ends the event here;
// returning false, or the base call at the end, lets the list handle it in its usual way.
bool CategorySection::eventFilter(QObject* watched, QEvent* event) {
    auto idAt = [this](const QModelIndex& i) { return i.isValid() ? i.data(CategoryListModel::IdRole).toString() : QString(); };
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = list_->currentIndex();
        const QString id = idAt(current);
        // No current row, so the key stays with the list, which can then choose one.
        if (id.isEmpty()) return false;
        // Shift does not count as a modifier here, so Shift+Space still toggles, while Ctrl and
        // Alt combinations are left to the list.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && in_.onToggle) {
            in_.onToggle(id);
            return true;
        }
        const bool expanded = current.data(CategoryListModel::ExpandedRole).toBool();
        // Right only opens a closed branch and Left only closes an open one. On a leaf, or a
        // branch already in that state, the key falls through to the list's own handling.
        if (current.data(CategoryListModel::HasChildrenRole).toBool() && in_.onToggleExpanded &&
            ((key->key() == Qt::Key_Right && !expanded) || (key->key() == Qt::Key_Left && expanded))) {
            in_.onToggleExpanded(id);
            return true;
        }
    }
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = list_->indexAt(mouse->position().toPoint());
        const QString id = idAt(at);
        // A release below the last row hits no index and is not ours.
        if (id.isEmpty()) return false;
        const int indent = int(at.data(CategoryListModel::LevelRole).toLongLong()) * 20;
        // The check box sits first; the branch arrow after it.
        if (mouse->position().x() < indent + 28) {
            if (in_.onToggle) in_.onToggle(id);
        } else if (at.data(CategoryListModel::HasChildrenRole).toBool() && in_.onToggleExpanded) {
            in_.onToggleExpanded(id);
        } else if (in_.onToggle) {
            in_.onToggle(id);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- description

ProductDescriptionEditor::ProductDescriptionEditor(QTextDocument* document, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productDescription"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#productDescription { background: #F7F7F7; border-radius: 16px; }"));
    // Margins of 32, a toolbar of 40 and a gap of 16 leave 104 for the text.
    setFixedHeight(192);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto* editor = new DescriptionTextEdit(this);
    editor_ = editor;
    editor_->setObjectName(QStringLiteral("productDescriptionEditor"));
    editor_->setAcceptRichText(true);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setPlaceholderText(tovix::tr(QStringLiteral("PRODUCT_DESCRIPTION_HINT")));
    editor_->setTabChangesFocus(true);
    // The caller's document is edited directly and keeps its owner. It must be set before the
    // margin below, which would otherwise go to the editor's own document.
    if (document) editor_->setDocument(document);
    editor_->document()->setDocumentMargin(0);

    format_ = new QToolButton(this);
    format_->setObjectName(QStringLiteral("descriptionFormat"));
    format_->setFixedSize(64, 40);
    format_->setPopupMode(QToolButton::InstantPopup);
    format_->setStyleSheet(QStringLiteral("QToolButton { background: white; border: none; border-radius: 12px; font-weight: 700; }"
                                          "QToolButton:focus { border: 2px solid #1F78FF; }"));
    auto* menu = new QMenu(format_);
    const QStringList keys{QStringLiteral("TEXT_STYLE_NORMAL"), QStringLiteral("HEADING_1"), QStringLiteral("HEADING_2"), QStringLiteral("HEADING_3")};
    // The position in the menu equals the heading level, and the Ctrl+digit keys pick the action
    // by that position. An entry inserted before or between these would shift the shortcuts.
    for (int level = 0; level < 4; ++level) {
        QAction* a = menu->addAction(tovix::tr(keys[level]));
        a->setObjectName(QStringLiteral("descriptionHeading") + QString::number(level));
        a->setToolTip(QStringLiteral("Ctrl+") + QString::number(level));
        connect(a, &QAction::triggered, this, [this, level] {
            applyHeading(editor_, level);
            refreshToolbar();
        });
    }
    format_->setMenu(menu);
    toolbar->addWidget(format_);
    toolbar->addSpacing(8);

    struct Inline {
        const char* name;
        QString text;
        QKeySequence key;
    };
    for (const Inline& i : {Inline{"bold", QStringLiteral("B"), QKeySequence::Bold}, Inline{"italic", QStringLiteral("I"), QKeySequence::Italic},
                            Inline{"underline", QStringLiteral("U"), QKeySequence::Underline}}) {
        auto* b = descriptionToolButton(i.text, QStringLiteral("description_") + QLatin1String(i.name), this);
        b->setToolTip(i.key.toString());
        const QString name = QLatin1String(i.name);
        connect(b, &QToolButton::clicked, this, [this, name] {
            // Holds just the property that changes, so the merge leaves the other formats of a
            // mixed selection as they are.
            QTextCharFormat f;
            const QTextCharFormat now = editor_->currentCharFormat();
            if (name == QLatin1String("bold")) f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::DemiBold : QFont::Bold);
            if (name == QLatin1String("italic")) f.setFontItalic(!now.fontItalic());
            if (name == QLatin1String("underline")) f.setFontUnderline(!now.fontUnderline());
            editor_->mergeCurrentCharFormat(f);
            refreshToolbar();
        });
        // The name is the key by which refreshToolbar and the shortcut table find the button, so
        // renaming it here means renaming it there.
        toggles_.insert(name, b);
        toolbar->addWidget(b);
    }
    toolbar->addSpacing(8);
    struct Align {
        const char* name;
        Qt::Alignment align;
    };
    for (const Align& a : {Align{"left", Qt::AlignLeft}, Align{"center", Qt::AlignHCenter}, Align{"right", Qt::AlignRight},
                           Align{"justify", Qt::AlignJustify}}) {
        auto* b = descriptionToolButton(QString(), QStringLiteral("description_") + QLatin1String(a.name), this);
        b->setIcon(alignmentIcon(a.align));
        b->setIconSize(QSize(20, 20));
        const Qt::Alignment align = a.align;
        connect(b, &QToolButton::clicked, this, [this, align] {
            const Qt::Alignment now = editor_->alignment() & Qt::AlignHorizontal_Mask;
            // An active alignment toggles back to none (left).
            mergeBlockFormat(editor_, [&](QTextBlockFormat& f) { f.setAlignment(now == align ? Qt::AlignLeft : align); });
            refreshToolbar();
        });
        toggles_.insert(QLatin1String(a.name), b);
        toolbar->addWidget(b);
    }
    toolbar->addSpacing(8);
    for (const auto& [name, style] : {std::pair{"bullet", QTextListFormat::ListDisc}, std::pair{"ordered", QTextListFormat::ListDecimal}}) {
        auto* b = descriptionToolButton(style == QTextListFormat::ListDisc ? QStringLiteral("•") : QStringLiteral("1."),
                                        QStringLiteral("description_") + QLatin1String(name), this);
        const auto listStyle = style;
        connect(b, &QToolButton::clicked, this, [this, listStyle] {
            toggleList(editor_, listStyle);
            refreshToolbar();
        });
        toggles_.insert(QLatin1String(name), b);
        toolbar->addWidget(b);
    }
    toolbar->addStretch(1);
    column->addLayout(toolbar);
    column->addWidget(editor_, 1);
    // Ctrl+B, I, U; Ctrl+0 to 3 for the block style; Ctrl+Shift+L, E, R, J align; Ctrl+Shift+8
    // and 7 for the lists.
    editor->onFormatKey = [this, menu](QKeyEvent* e) {
        // The mask ignores the keypad flag, so digits on the number pad work as well. Alt stays in
        // it, so AltGr, which Windows reports as Ctrl with Alt, does not set off a format while
        // typing a character.
        const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier) {
            const QHash<int, QString> inlineKeys{{Qt::Key_B, QStringLiteral("bold")}, {Qt::Key_I, QStringLiteral("italic")}, {Qt::Key_U, QStringLiteral("underline")}};
            if (inlineKeys.contains(e->key())) {
                // Clicking the button runs the same handler as the mouse, so the format logic
                // exists once.
                toggles_.value(inlineKeys.value(e->key()))->click();
                return true;
            }
            if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_3) {
                // Ctrl+2 gives index 2, the action for heading 2.
                menu->actions().at(e->key() - Qt::Key_0)->trigger();
                return true;
            }
        }
        // With Shift held, many layouts report the symbol instead of the digit, so 8 and the
        // asterisk both mean bullets, and 7 and the ampersand both mean numbers.
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            // clang-format off
            const QHash<int, QString> blockKeys{{Qt::Key_L, QStringLiteral("left")},     {Qt::Key_E, QStringLiteral("center")},
                                                {Qt::Key_R, QStringLiteral("right")},    {Qt::Key_J, QStringLiteral("justify")},
                                                {Qt::Key_8, QStringLiteral("bullet")},   {Qt::Key_Asterisk, QStringLiteral("bullet")},
                                                {Qt::Key_7, QStringLiteral("ordered")},  {Qt::Key_Ampersand, QStringLiteral("ordered")}};
            // clang-format on
            if (blockKeys.contains(e->key())) {
                toggles_.value(blockKeys.value(e->key()))->click();
                return true;
            }
        }
        return false;
    };
    // Two signals, because the caret can enter a block with another alignment while the character
    // format stays the same, and the format can change while the caret stays put.
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { refreshToolbar(); });
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { refreshToolbar(); });
    // Must come after every button is in toggles_, since refreshToolbar uses the looked-up
    // pointers without a check.
    refreshToolbar();
}

// Null for a name that has no button.
QToolButton* ProductDescriptionEditor::toggle(const QString& name) const { return toggles_.value(name); }

// Sets every button from the caret's block, character format and list. setChecked emits toggled,
// whereas the handlers listen to clicked, so refreshing never triggers a format change.
void ProductDescriptionEditor::refreshToolbar() {
    const QTextCursor c = editor_->textCursor();
    const int level = c.blockFormat().headingLevel();
    // A level outside 1 to 3 is shown as a paragraph.
    format_->setText((level >= 1 && level <= 3 ? QStringLiteral("H") + QString::number(level) : QStringLiteral("P")) + QStringLiteral(" ▼"));
    const QTextCharFormat f = editor_->currentCharFormat();
    // Headings are bold by their look, so the button lights up only for bold in a paragraph.
    toggles_.value(QStringLiteral("bold"))->setChecked(f.fontWeight() >= QFont::Bold && level == 0);
    toggles_.value(QStringLiteral("italic"))->setChecked(f.fontItalic());
    toggles_.value(QStringLiteral("underline"))->setChecked(f.fontUnderline());
    const Qt::Alignment a = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Left is the resting state and is never lit; this also undoes the check the button gave
    // itself when clicked.
    toggles_.value(QStringLiteral("left"))->setChecked(false);
    toggles_.value(QStringLiteral("center"))->setChecked(a == Qt::AlignHCenter);
    toggles_.value(QStringLiteral("right"))->setChecked(a == Qt::AlignRight);
    toggles_.value(QStringLiteral("justify"))->setChecked(a == Qt::AlignJustify);
    const QTextList* list = c.currentList();
    // Outside a list the pointer is null and both buttons go off.
    toggles_.value(QStringLiteral("bullet"))->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    toggles_.value(QStringLiteral("ordered"))->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
}

// ---------------------------------------------------------------- characteristics

ProductCharacteristicsSection::ProductCharacteristicsSection(const ProductCharacteristicsInputs& in, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    column->addWidget(new ProductSectionHeader(tovix::tr(QStringLiteral("TAB_CHARACTERISTICS")), this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(32);
    int cell = 0;
    // Fills the grid row by row: brand is cell 0 and supplier cell 1 in the first row, and the
    // first custom field is cell 2, at row 1, column 0.
    auto place = [&](QWidget* w) {
        w->setFixedWidth(336);
        grid->addWidget(w, cell / 2, cell % 2, Qt::AlignTop);
        ++cell;
    };
    auto picker = [this](const QString& label, const QString& hint, const QList<Option>& options, const std::optional<Option>& chosen,
                         bool canCreate, bool busy, const QString& name) {
        MultiSelectableSearch::Options o;
        o.label = label;
        o.hint = hint;
        o.options = options;
        // The field takes a list of choices, but brand and supplier hold one at most, so the list
        // has one entry or stays empty.
        if (chosen) o.selected = {*chosen};
        o.canCreate = canCreate;
        o.isLoading = busy;
        auto* field = new MultiSelectableSearch(o, this);
        field->setObjectName(name);
        return field;
    };
    // Creating is offered only when there is a callback to carry it out. The object name ends in
    // the chosen key, or in nothing after the underscore when no brand is chosen.
    brand_ = picker(tovix::tr(QStringLiteral("BRAND")), tovix::tr(QStringLiteral("ENTER_BRAND")), in.brands, in.brand, bool(in.onCreateBrand),
                    in.brandBusy, QStringLiteral("brand_") + (in.brand ? in.brand->key.value_or(QString()) : QString()));
    supplier_ = picker(tovix::tr(QStringLiteral("SUPPLIER")), tovix::tr(QStringLiteral("ENTER_SUPPLIER")), in.suppliers, in.supplier,
                       bool(in.onCreateSupplier), in.supplierBusy,
                       QStringLiteral("supplier_") + (in.supplier ? in.supplier->key.value_or(QString()) : QString()));
    // The callbacks are copied into the handlers, because the inputs are only borrowed for the
    // time of the constructor.
    for (auto [field, onChanged, onCreate] : {std::tuple{brand_, in.onBrandChanged, in.onCreateBrand},
                                              std::tuple{supplier_, in.onSupplierChanged, in.onCreateSupplier}}) {
        connect(field, &MultiSelectableSearch::selected, this, [onChanged](const Option& o) {
            if (onChanged) onChanged(o);
        });
        // Removing the chosen entry and clearing the field mean the same to the caller: no choice.
        connect(field, &MultiSelectableSearch::removed, this, [onChanged](int) {
            if (onChanged) onChanged(std::nullopt);
        });
        connect(field, &MultiSelectableSearch::cleared, this, [onChanged] {
            if (onChanged) onChanged(std::nullopt);
        });
        connect(field, &MultiSelectableSearch::createRequested, this, [onCreate](const QString& name) {
            if (onCreate) onCreate(name);
        });
        place(field);
    }
    for (const auto& f : in.customFields) {
        auto onChanged = in.onCustomFieldChanged;
        auto onOpened = in.onCustomFieldOpened;
        // A copy, since the handlers below outlive the loop variable and need the id to say which
        // field they speak for.
        const QString id = f.id;
        auto* select = new ProductCustomFieldSelect(
            f, in.customFieldValues.value(id),
            [onChanged, id](const QString& v) {
                if (onChanged) onChanged(id, v);
            },
            [onOpened, id] {
                if (onOpened) onOpened(id);
            },
            this);
        select->setObjectName(QStringLiteral("custom_field_") + id);
        // Options and loading state are looked up per field, so one field can be waiting while the
        // others are ready.
        select->setSuggestions(in.customFieldOptions.of(id), in.customFieldsLoading.contains(id));
        fields_.push_back(select);
        place(select);
    }
    column->addLayout(grid);
    if (in.onAddCustomField) {
        auto* card = new QWidget(this);
        card->setObjectName(QStringLiteral("productOptionalFieldCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#productOptionalFieldCard { border: 2px dashed #EAEAEA; border-radius: 24px; }"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(24, 24, 24, 24);
        // The label is rich text, so the translations are escaped; a "<" or "&" in them would
        // otherwise be read as markup.
        auto* texts = new QLabel(QStringLiteral("<b>") + tovix::tr(QStringLiteral("OPTIONAL_FIELD_TITLE")).toHtmlEscaped() + QStringLiteral("</b><br>") +
                                     tovix::tr(QStringLiteral("OPTIONAL_FIELD_SUBTITLE")).toHtmlEscaped(),
                                 card);
        texts->setTextFormat(Qt::RichText);
        row->addWidget(texts, 1);
        addField_ = new ProductGrayButton(tovix::tr(QStringLiteral("ADD_FIELD")), in.onAddCustomField, std::nullopt, 220, false, card);
        addField_->setObjectName(QStringLiteral("productAddField"));
        row->addWidget(addField_);
        column->addWidget(card);
    }
    categories_ = new CategorySection(in.categories, this);
    column->addWidget(categories_);
    auto* label = new QLabel(tovix::tr(QStringLiteral("DESCRIPTION")), this);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #8C8C8C;"));
    column->addWidget(label);
    description_ = in.descriptionEditor;
    if (description_) {
        // The section becomes the parent, and deleting it deletes the editor too unless the editor
        // is moved to another parent first.
        description_->setParent(this);
        // setParent hides a widget, even one that was visible before, so it has to be shown again.
        description_->show();
        column->addWidget(description_);
    }
}

}  // namespace tovix::create_product
