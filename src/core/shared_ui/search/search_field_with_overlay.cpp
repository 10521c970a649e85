#include "core/shared_ui/search/search_field_with_overlay.h"

#include "core/shared_ui/dialogs/window_backdrop.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/parts/loaders.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix {

namespace {

bool isPlainEscape(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier);
}

// The list's own loading view: the kit's spinner, centred in a row as high as a suggestion.
QWidget* loadingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setMinimumHeight(56);
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new AppLoadingIndicator(24, QColor(0x1F, 0x78, 0xFF), row), 0, Qt::AlignCenter);
    return row;
}

}  // namespace

SearchFieldWithOverlay::SearchFieldWithOverlay(CustomTextField* field, QWidget* parent) : QWidget(parent), field_(field) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_->setParent(this);
    column->addWidget(field_);
    field_->input()->installEventFilter(this);

    card_ = new QFrame(nullptr);
    card_->setObjectName(QStringLiteral("suggestionsCard"));
    // Its style sheet's white also where it is a window or a scene's item of its own.
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(QStringLiteral("#suggestionsCard { background: white; border-radius: 16px; }"
                                        "#suggestionsCard[ownWindow=\"true\"] { border: 1px solid #EAEAEA; }"
                                        "QListWidget { background: transparent; border: none; outline: none; }"
                                        "QListWidget::item { border-radius: 12px; }"
                                        "QListWidget::item:selected, QListWidget::item:hover { background: #F5F5F5; }"));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow_ = shadow;
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 30));
    card_->setGraphicsEffect(shadow);
    auto* inner = new QVBoxLayout(card_);
    inner->setContentsMargins(8, 8, 8, 8);
    stack_ = new QStackedWidget(card_);
    inner->addWidget(stack_);
    list_ = new QListWidget(stack_);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->installEventFilter(this);
    stack_->addWidget(list_);
    loadingView_ = loadingRow(stack_);
    stack_->addWidget(loadingView_);
    nothing_ = new QWidget(stack_);
    nothing_->setFixedHeight(0);
    stack_->addWidget(nothing_);
    card_->hide();
    card_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });

    typing_.setSingleShot(true);
    typing_.setInterval(kTypingDelayMs);
    connect(&typing_, &QTimer::timeout, this, [this] {
        if (isOpen()) {
            request();
        } else {
            holding_ = false;
        }
    });
    connect(field_->input(), &QLineEdit::textChanged, this, [this] { typing_.start(); });
    connect(field_->input(), &QLineEdit::textEdited, this, [this] {
        if (field_->input()->hasFocus() && !isOpen()) open();
    });
}

SearchFieldWithOverlay::~SearchFieldWithOverlay() {
    if (closeOnTapOutside_) qApp->removeEventFilter(this);
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    if (card_) card_->removeEventFilter(this);
    delete card_.data();
}

QFrame* SearchFieldWithOverlay::card() const { return qobject_cast<QFrame*>(card_.data()); }

void SearchFieldWithOverlay::setEmptyView(QWidget* view) {
    if (emptyView_) {
        stack_->removeWidget(emptyView_);
        emptyView_->deleteLater();
    }
    emptyView_ = view;
    if (view) stack_->addWidget(view);
}

void SearchFieldWithOverlay::setLoadingView(QWidget* view) {
    if (!view) return;
    stack_->removeWidget(loadingView_);
    loadingView_->deleteLater();
    loadingView_ = view;
    stack_->addWidget(view);
}

bool SearchFieldWithOverlay::isOpen() const { return card_ && card_->isVisible(); }

QScrollBar* SearchFieldWithOverlay::listScrollBar() const { return list_->verticalScrollBar(); }

bool SearchFieldWithOverlay::contains(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        if (w == this || w == card_) return true;
    }
    return false;
}

void SearchFieldWithOverlay::open() {
    if (!card_ || !window()) return;
    if (!isOpen()) {
        opened_ = true;
        hostedBy(ownWindow_ && windowBelow());
        if (closeOnTapOutside_) qApp->installEventFilter(this);
        watchWindow();
        showEntries();
        card_->show();
        card_->raise();
        Q_EMIT opened();
    }
    if (!holding_ && !loading_) request();
}

void SearchFieldWithOverlay::close(bool keepFocus) {
    if (!isOpen()) return;
    opened_ = false;
    card_->hide();
    if (closeOnTapOutside_) qApp->removeEventFilter(this);
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = nullptr;
    if (keepFocus) field_->input()->setFocus();
    Q_EMIT closedList();
}

void SearchFieldWithOverlay::watchWindow() {
    if (watchedWindow_ == window()) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
}

QWidget* SearchFieldWithOverlay::windowBelow() const {
    QWidget* own = window();
    // A dialog is a window over the one it was opened from; the page's own window has none below.
    if (!own || !own->parentWidget() || own->windowType() != Qt::Dialog) return nullptr;
    return own->parentWidget()->window();
}

bool SearchFieldWithOverlay::keysStayInField() const {
    // A card over the dialog never takes the keys: the field walks its list.
    return ownWindow_;
}

void SearchFieldWithOverlay::hostedBy(bool ownWindow) {
    const bool wasShown = isOpen();
    QGraphicsProxyWidget* dialogItem = ownWindow ? window()->graphicsProxyWidget() : nullptr;
    const bool same = ownWindow == ownWindow_ && (cardItem_ ? cardItem_->parentItem() == dialogItem : card_->parentWidget() == window());
    if (same) return;
    ownWindow_ = ownWindow;
    if (cardItem_) {
        cardItem_->setWidget(nullptr);
        delete cardItem_.data();
    }
    if (dialogItem) {
        // The dialog is drawn in the scaled view of the pages: the card is an item of that scene
        // over the dialog's item, which does not clip it.
        card_->setParent(nullptr, Qt::FramelessWindowHint);
        // Opaque, so that its style sheet's white is drawn; a mask rounds it.
        card_->setAttribute(Qt::WA_TranslucentBackground, false);
        cardItem_ = new QGraphicsProxyWidget(dialogItem);
        cardItem_->setZValue(1);
        cardItem_->setWidget(card_);
        // A plain item, not a window of the scene: showing it must not take the keys from the field.
        cardItem_->setWindowFlags(Qt::Widget);
        cardItem_->setFlag(QGraphicsItem::ItemIsPanel, false);
        cardItem_->setFlag(QGraphicsItem::ItemIsFocusable, false);
    } else if (ownWindow) {
        // Longer than the dialog it opens from: a frameless window of its own over that dialog, so
        // the dialog's edge does not cut it. It never takes the focus from the field.
        card_->setParent(window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        card_->setAttribute(Qt::WA_ShowWithoutActivating);
        card_->setAttribute(Qt::WA_TranslucentBackground, platformComposesWindows());
    } else {
        card_->setParent(window());
        card_->setWindowFlags(Qt::Widget);
        card_->setAttribute(Qt::WA_TranslucentBackground, false);
        card_->clearMask();
    }
    list_->setFocusPolicy(ownWindow ? Qt::NoFocus : Qt::StrongFocus);
    // A window's shadow would fall outside it, where nothing is drawn; its edge is a line instead.
    // Inside a dialog drawn in the scaled view the effect keeps a picture of the card from before
    // it grew, and paints that: there too the edge is a line.
    const bool inScaledDialog = !ownWindow && window()->graphicsProxyWidget();
    const bool edged = ownWindow || inScaledDialog;
    shadow_->setEnabled(!edged);
    card_->setProperty("ownWindow", edged);
    // The line takes its pixel from the padding, so the contents keep the room they were given.
    const int padding = edged ? 7 : 8;
    card_->layout()->setContentsMargins(padding, padding, padding, padding);
    card_->style()->unpolish(card_);
    card_->style()->polish(card_);
    if (wasShown) {
        card_->show();
        card_->raise();
    }
}

void SearchFieldWithOverlay::setEntries(QVariantList entries) {
    entries_ = std::move(entries);
    holding_ = true;
    showEntries();
}

void SearchFieldWithOverlay::refresh() {
    holding_ = false;
    if (isOpen()) request();
}

void SearchFieldWithOverlay::request() {
    if (!fetch_) {
        holding_ = true;
        showEntries();
        return;
    }
    const int generation = ++generation_;
    loading_ = true;
    showEntries();
    runRequest(field_->input()->text(), generation);
}

QCoro::Task<void> SearchFieldWithOverlay::runRequest(QString text, int generation) {
    QPointer<SearchFieldWithOverlay> self(this);
    QVariantList result;
    try {
        auto running = fetch_(std::move(text));
        result = co_await std::move(running);
    } catch (...) {
        result.clear();
    }
    if (!self || generation != self->generation_) co_return;
    self->loading_ = false;
    self->setEntries(std::move(result));
}

void SearchFieldWithOverlay::showEntries() {
    if (loading_) {
        stack_->setCurrentWidget(loadingView_);
    } else if (entries_.isEmpty()) {
        stack_->setCurrentWidget(emptyView_ ? emptyView_ : nothing_);
    } else {
        list_->clear();
        for (const auto& entry : entries_) {
            auto* item = new QListWidgetItem(list_);
            QWidget* row = buildRow_ ? buildRow_(entry) : nullptr;
            if (row) {
                row->setAttribute(Qt::WA_TransparentForMouseEvents);
                item->setSizeHint(QSize(0, row->sizeHint().height()));
                list_->setItemWidget(item, row);
            } else {
                item->setSizeHint(QSize(0, 0));
            }
        }
        stack_->setCurrentWidget(list_);
    }
    place();
}

void SearchFieldWithOverlay::place() {
    if (!card_ || !window() || !opened_) return;
    int content = 0;
    if (stack_->currentWidget() == list_) {
        for (int i = 0; i < list_->count(); ++i) content += list_->sizeHintForRow(i);
        content += 2 * list_->frameWidth();
    } else {
        content = stack_->currentWidget()->sizeHint().height();
        if (stack_->currentWidget() == nothing_) content = 0;
    }
    int height = cardHeightFor(content);
    // As wide as the field, or as its contents need (a calendar's seven columns), kept inside the window.
    const int width = std::max(field_->width(), card_->minimumSizeHint().width());
    const QPoint below(0, field_->height() + kGap);
    const QPoint topLeft = field_->mapTo(window(), below);
    QWidget* host = windowBelow();
    const bool fitsInside = topLeft.y() + height + kEdge <= window()->height();
    hostedBy(!fitsInside && host);
    // Inside the screen too, where the window runs past its edge (a window drawn in a scaled
    // view is inside the view's).
    const QRect screen = field_->screen() ? field_->screen()->availableGeometry() : QRect();
    if (!ownWindow_) {
        int left = std::max(0, std::min(topLeft.x(), window()->width() - width));
        if (screen.isValid() && !window()->graphicsProxyWidget()) left = std::max(0, std::min(left, window()->mapFromGlobal(QPoint(screen.right() + 1 - width, 0)).x()));
        card_->setGeometry(left, topLeft.y(), width, content == 0 ? 0 : height);
        return;
    }
    if (cardItem_) {
        // In the dialog's item, down to the scene's edge.
        const QGraphicsProxyWidget* dialogItem = window()->graphicsProxyWidget();
        const qreal sceneBottom = dialogItem->mapFromScene(QPointF(0, dialogItem->scene()->sceneRect().bottom())).y();
        height = std::min(height, int(sceneBottom) - topLeft.y() - kEdge);
        const int left = std::max(0, std::min(topLeft.x(), window()->width() - width));
        cardItem_->setGeometry(QRectF(left, topLeft.y(), width, content == 0 ? 0 : std::max(0, height)));
        roundByMask();
        return;
    }
    // Over the dialog, inside the window below it; a list longer than the room scrolls.
    const QPoint at = host->mapFromGlobal(field_->mapToGlobal(below));
    height = std::min(height, host->height() - at.y() - kEdge);
    const int left = std::max(0, std::min(at.x(), host->width() - width));
    QPoint global = host->mapToGlobal(QPoint(left, at.y()));
    if (screen.isValid() && !host->graphicsProxyWidget()) global.setX(std::max(screen.left(), std::min(global.x(), screen.right() + 1 - width)));
    card_->setGeometry(global.x(), global.y(), width, content == 0 ? 0 : std::max(0, height));
    roundByMask();
}

void SearchFieldWithOverlay::roundByMask() {
    // Without a compositor a window's corners are cut by a mask, not left as grey wedges.
    if (card_->testAttribute(Qt::WA_TranslucentBackground)) return;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(card_->rect()), kRadius, kRadius);
    card_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void SearchFieldWithOverlay::choose(int row) {
    if (row < 0 || row >= entries_.size()) return;
    const QVariant entry = entries_.at(row);
    close(true);
    Q_EMIT selected(entry);
}

bool SearchFieldWithOverlay::lostTheKeys() const {
    if (contains(widgetWithTheKeys())) return false;
    // The card's own window made active by a platform that does not honour its flags: the keys
    // go back to the field.
    return !(ownWindow_ && QApplication::activeWindow() == card_);
}

bool SearchFieldWithOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ && event->type() == QEvent::WindowActivate && ownWindow_) {
        QTimer::singleShot(0, this, [this] {
            if (!isOpen() || !window()) return;
            window()->activateWindow();
            field_->input()->setFocus(Qt::ActiveWindowFocusReason);
        });
        return QWidget::eventFilter(watched, event);
    }
    if (watched == watchedWindow_ && isOpen()) {
        // A card of its own window goes with the dialog and follows it.
        if (event->type() == QEvent::Hide) {
            close();
            return QWidget::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) place();
    }
    if (watched == field_->input()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // A window coming back to the front hands its focus back; that opens nothing.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) open();
            break;
        case QEvent::MouseButtonPress:
            if (!isOpen()) open();
            break;
        case QEvent::FocusOut:
            if (closeOnFocusLoss_) {
                QTimer::singleShot(0, this, [this] {
                    if (lostTheKeys()) close();
                });
            }
            break;
        case QEvent::ShortcutOverride:
            // The open list's Escape is its own: no shortcut of the page or sheet under it.
            if (isOpen() && isPlainEscape(event)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The arrows open a closed list, as a tap does, and walk on into it.
            if ((key == Qt::Key_Down || key == Qt::Key_Up) && !isOpen()) open();
            const bool rows = isOpen() && stack_->currentWidget() == list_ && list_->count() > 0;
            if (rows && keysStayInField()) {
                // The field keeps the keys and walks the list of the card's own window.
                const int current = list_->currentRow();
                if (key == Qt::Key_Down || key == Qt::Key_Up) {
                    const int next = current < 0 ? (key == Qt::Key_Down ? 0 : list_->count() - 1)
                                                 : std::clamp(current + (key == Qt::Key_Down ? 1 : -1), 0, list_->count() - 1);
                    list_->setCurrentRow(next);
                    return true;
                }
                if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current >= 0) {
                    choose(current);
                    return true;
                }
            }
            if ((key == Qt::Key_Down || key == Qt::Key_Up) && rows) {
                list_->setFocus();
                list_->setCurrentRow(key == Qt::Key_Down ? 0 : list_->count() - 1);
                return true;
            }
            if (key == Qt::Key_Escape && isOpen()) {
                close(true);
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == list_ && event->type() == QEvent::ShortcutOverride && isPlainEscape(event)) {
        event->accept();
        return true;
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(list_->currentRow());
            return true;
        }
        if (key == Qt::Key_Escape) {
            close(true);
            return true;
        }
    } else if (watched == list_ && event->type() == QEvent::FocusOut && closeOnFocusLoss_) {
        QTimer::singleShot(0, this, [this] {
            if (lostTheKeys()) close();
        });
    } else if (closeOnTapOutside_ && event->type() == QEvent::MouseButtonPress && isOpen()) {
        // Judged by where the press lands: a press that a child ignores travels up to the window.
        if (qobject_cast<QWidget*>(watched)) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const QRect fieldArea(mapToGlobal(QPoint(0, 0)), size());
            const QRect cardArea(card_->mapToGlobal(QPoint(0, 0)), card_->size());
            if (!fieldArea.contains(at) && !cardArea.contains(at)) close();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovix
