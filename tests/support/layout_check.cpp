#include "layout_check.h"

#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/scaling_box.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>
#include <QTextDocument>

namespace tovix::test {

namespace {

// A pixel of slack for rounding.
constexpr int kSlack = 1;

QString describe(const QWidget* w) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            path = p->objectName();
            break;
        }
    }
    return QStringLiteral("%1 '%2' in '%3' at %4,%5 %6x%7: \"%8\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), path)
        .arg(w->mapTo(w->window(), QPoint(0, 0)).x())
        .arg(w->mapTo(w->window(), QPoint(0, 0)).y())
        .arg(w->width())
        .arg(w->height())
        .arg(text.left(60));
}

// Content of a scroll area lies past the viewport's edges by design; so do the rows of a view.
bool scrolledContent(const QWidget* parent) {
    const QWidget* area = parent ? parent->parentWidget() : nullptr;
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
    return scroll && scroll->viewport() == parent;
}

bool plainText(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText) return true;
    if (label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText) return false;
    return !Qt::mightBeRichText(label->text());
}

// The width a label's text needs against the width it has.
void checkLabel(const QLabel* label, QStringList& faults) {
    if (label->text().isEmpty() || label->wordWrap() || label->width() <= 0) return;
    // Cut with an ellipsis by design, the whole text on hover.
    if (dynamic_cast<const ElidedLabel*>(label)) return;
    // Drawn smaller as a whole where it is narrower than its text.
    if (label->inherits("tovix::FittedLabel")) return;
    int needed = 0;
    if (plainText(label)) {
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString& line : lines) needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
    } else {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        needed = int(std::ceil(document.idealWidth()));
    }
    const int room = label->contentsRect().width() - 2 * label->margin();
    if (needed > room + kSlack) faults << QStringLiteral("text cut (needs %1 px, has %2): ").arg(needed).arg(room) + describe(label);
}

// A field's placeholder is cut with an ellipsis where the field is too narrow for it.
void checkField(const QLineEdit* edit, QStringList& faults) {
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty() || edit->width() <= 0) return;
    // Cut with an ellipsis where the field cannot be wider, the whole hint on hover.
    if (edit->toolTip() == edit->placeholderText()) return;
    const int room = lineEditTextRoom(edit);
    const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    if (needed > room + kSlack) faults << QStringLiteral("placeholder cut (needs %1 px, has %2): ").arg(needed).arg(room) + describe(edit);
}

// A table's header names each column in full.
void checkHeader(const QHeaderView* header, QStringList& faults) {
    if (header->orientation() != Qt::Horizontal || !header->model()) return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0) continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const QVariant font = header->model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : header->font());
        // The room a title needs as the style draws it: a style sheet's section font and padding
        // included, which the header's own font and margin know nothing of.
        auto sizeOf = [&](const QString& title) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = logical;
            option.text = title;
            option.orientation = Qt::Horizontal;
            option.fontMetrics = metrics;
            return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        };
        auto widthOf = [&](const QString& title) { return sizeOf(title).width(); };
        // A header that wraps needs the room of its longest word, on lines it has the height for.
        const QVariant align = header->model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole);
        const int alignment = align.isValid() ? align.toInt() : int(header->defaultAlignment());
        int needed = widthOf(text);
        if (alignment & Qt::TextWordWrap) {
            needed = 0;
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) needed = std::max(needed, widthOf(word));
            const int padding = widthOf(text) - metrics.horizontalAdvance(text);
            const int verticalPadding = std::max(0, sizeOf(text).height() - metrics.height());
            const QRect lines = metrics.boundingRect(QRect(0, 0, header->sectionSize(logical) - padding, 10000), alignment, text);
            const int high = lines.height() + verticalPadding;
            if (high > header->height() + kSlack)
                faults << QStringLiteral("header cut below (needs %1 px high, has %2): \"%3\" of ").arg(high).arg(header->height()).arg(text) +
                              describe(header);
        }
        if (needed > header->sectionSize(logical) + kSlack)
            faults << QStringLiteral("header cut (needs %1 px, has %2): \"%3\" of ").arg(needed).arg(header->sectionSize(logical)).arg(text) +
                          describe(header);
    }
}

// A child lies inside its parent, unless the parent is a scroll area's viewport.
void checkPlace(const QWidget* w, QStringList& faults) {
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || scrolledContent(parent)) return;
    // Slides in from above the window's edge.
    if (w->inherits("tovix::AppFlashBar")) return;
    // A scroll area's own parts, and a view's header, follow the scrolling.
    if (qobject_cast<const QAbstractScrollArea*>(parent) && !qobject_cast<const QScrollBar*>(w) && qobject_cast<const QHeaderView*>(w) == nullptr) return;
    const QRect inside = parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (!inside.contains(w->geometry()))
        faults << QStringLiteral("past its parent's edge (%1,%2 %3x%4 in %5x%6): ")
                          .arg(w->x())
                          .arg(w->y())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(parent->width())
                          .arg(parent->height()) +
                      describe(w);
}

// A sheet's scroll area scrolls up and down; one that scrolls sideways hides part of each line.
void checkScrollArea(const QScrollArea* area, QStringList& faults) {
    const QWidget* content = area->widget();
    if (!content) return;
    const bool sideways = area->horizontalScrollBar()->isVisible() ||
                          (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && content->width() > area->viewport()->width() + kSlack);
    if (sideways)
        faults << QStringLiteral("scrolls sideways (content %1 px, view %2): ").arg(content->width()).arg(area->viewport()->width()) + describe(area);
}

// A list of rows one under the other is as wide as it shows; one that scrolls sideways hides the
// end of each row under its edge.
void checkList(const QListView* list, QStringList& faults) {
    if (list->flow() != QListView::TopToBottom || list->isWrapping() || !list->horizontalScrollBar()->isVisible()) return;
    // The toolkit's own file dialog.
    if (list->window()->inherits("QFileDialog")) return;
    faults << QStringLiteral("list scrolls sideways (view %1 px): ").arg(list->viewport()->width()) + describe(list);
}

// A scroll bar's thumb is what a person reads as the list's place: drawn where the bar stands and
// darker than the track around it (the toolkit's white thumb on a grey groove reads as a thumb at
// the far end).
// The bar's style option as the bar fills it for its own painting (its filler is protected).
QStyleOptionSlider scrollBarOption(const QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return option;
}

// The mean lightness of `area` of `image`, its see-through pixels over white.
double lightness(const QImage& image, const QRect& area) {
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += c.alphaF() * c.lightnessF() + (1 - c.alphaF());
            ++count;
        }
    }
    return count ? sum / count : 1;
}

void checkScrollBar(const QScrollBar* bar, QStringList& faults) {
    if (bar->maximum() <= bar->minimum() || bar->width() <= 0 || bar->height() <= 0) return;
    const QStyleOptionSlider option = scrollBarOption(bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar) & groove;
    if (thumb.isEmpty()) return;
    const QImage image = const_cast<QScrollBar*>(bar)->grab().toImage().scaled(bar->size());
    // The middle third across the bar, where the thumb is drawn whatever its margins.
    const bool vertical = bar->orientation() == Qt::Vertical;
    auto across = [&](QRect r) {
        return vertical ? QRect(r.left() + r.width() / 3, r.top(), std::max(1, r.width() / 3), r.height())
                        : QRect(r.left(), r.top() + r.height() / 3, r.width(), std::max(1, r.height() / 3));
    };
    const QRect before = vertical ? QRect(groove.left(), groove.top(), groove.width(), thumb.top() - groove.top())
                                  : QRect(groove.left(), groove.top(), thumb.left() - groove.left(), groove.height());
    const QRect after = vertical ? QRect(groove.left(), thumb.bottom() + 1, groove.width(), groove.bottom() - thumb.bottom())
                                 : QRect(thumb.right() + 1, groove.top(), groove.right() - thumb.right(), groove.height());
    const QRect track = before.height() * before.width() >= after.height() * after.width() ? before : after;
    if (track.width() < 4 || track.height() < 4) return;
    const double onThumb = lightness(image, across(thumb));
    const double onTrack = lightness(image, across(track));
    if (onThumb > onTrack - 0.03)
        faults << QStringLiteral("scroll bar thumb not drawn where the bar stands (value %1 of %2..%3; thumb lightness %4, track %5): ")
                          .arg(bar->value())
                          .arg(bar->minimum())
                          .arg(bar->maximum())
                          .arg(onThumb, 0, 'f', 2)
                          .arg(onTrack, 0, 'f', 2) +
                      describe(bar);
}

void checkTree(const QWidget* root, QStringList& faults) {
    const auto children = root->findChildren<QWidget*>();
    for (const QWidget* w : children) {
        if (!w->isVisible() || w->isWindow()) continue;
        checkPlace(w, faults);
        if (const auto* label = qobject_cast<const QLabel*>(w)) checkLabel(label, faults);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) checkField(edit, faults);
        else if (const auto* header = qobject_cast<const QHeaderView*>(w)) checkHeader(header, faults);
        else if (const auto* area = qobject_cast<const QScrollArea*>(w)) checkScrollArea(area, faults);
        else if (const auto* list = qobject_cast<const QListView*>(w)) checkList(list, faults);
        else if (const auto* bar = qobject_cast<const QScrollBar*>(w)) checkScrollBar(bar, faults);
    }
}

bool passing(const QWidget* w) {
    // The toolkit's own file dialog is a window of the desktop's.
    if (w->inherits("QFileDialog")) return true;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop;
}

}  // namespace

QStringList layoutFaults(QWidget* window) {
    QStringList faults;
    if (!window) return faults;
    if (QScreen* screen = window->screen(); screen && !screen->geometry().contains(window->frameGeometry()))
        faults << QStringLiteral("the window (%1x%2) lies past the screen (%3x%4)")
                      .arg(window->frameGeometry().width())
                      .arg(window->frameGeometry().height())
                      .arg(screen->geometry().width())
                      .arg(screen->geometry().height());
    checkTree(window, faults);
    // In a narrow window the pages are drawn in a scaled view: its scene holds them and the
    // windows shown over them.
    const auto* box = window->findChild<ScalingBox*>();
    QWidget* pages = box && box->isScaled() ? box->child() : nullptr;
    if (pages) {
        // A page held wider than the scaled view lays it out loses its right edge.
        if (pages->width() > box->layoutSize().width() + kSlack)
            faults << QStringLiteral("the pages (%1 px) are wider than the scaled view lays them out (%2 px)").arg(pages->width()).arg(box->layoutSize().width());
        checkTree(pages, faults);
    }
    const QRect frame = window->frameGeometry();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || top == pages || !top->isVisible() || passing(top)) continue;
        const QString name = QString::fromLatin1(top->metaObject()->className()) + QStringLiteral(" '") + top->objectName() + QLatin1Char('\'');
        if (QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
            if (proxy->isWindow() && !proxy->windowFlags().testFlag(Qt::FramelessWindowHint))
                faults << QStringLiteral("drawn as a window with a title bar in the scaled view: ") + name;
            const QRectF scene = proxy->scene() ? proxy->scene()->sceneRect() : QRectF();
            if (!scene.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(proxy->sceneBoundingRect()))
                faults << QStringLiteral("lies past the scaled pages (%1,%2 %3x%4 in %5x%6): ")
                                  .arg(proxy->sceneBoundingRect().x())
                                  .arg(proxy->sceneBoundingRect().y())
                                  .arg(proxy->sceneBoundingRect().width())
                                  .arg(proxy->sceneBoundingRect().height())
                                  .arg(scene.width())
                                  .arg(scene.height()) +
                              name;
        } else {
            if (!top->windowFlags().testFlag(Qt::FramelessWindowHint)) faults << QStringLiteral("a window of its own with a frame: ") + name;
            if (!frame.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(top->frameGeometry()))
                faults << QStringLiteral("lies past the window (%1,%2 %3x%4): ")
                                  .arg(top->frameGeometry().x())
                                  .arg(top->frameGeometry().y())
                                  .arg(top->frameGeometry().width())
                                  .arg(top->frameGeometry().height()) +
                              name;
        }
        checkTree(top, faults);
    }
    return faults;
}

}  // namespace tovix::test
