#include "core/shared_ui/scaling_box.h"

#include "core/shared_ui/focus_chain.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCoreApplication>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovix {

namespace {

bool triggeredBy(const QShortcut* shortcut, const QKeyEvent* key) {
    if (!shortcut->isEnabled() || (key->isAutoRepeat() && !shortcut->autoRepeat())) return false;
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    const auto keys = shortcut->keys();
    return std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& s) { return s.count() == 1 && s[0] == pressed; });
}

// The shortcuts bound to the focus widget or to one of its parents in its window, matched as the
// application matches them against its own focus widget.
QList<QShortcut*> focusShortcutsFor(QWidget* focus, const QKeyEvent* key) {
    QList<QShortcut*> found;
    // A page under a dialog or sheet has no hotkeys meanwhile.
    if (modalOver(focus)) return found;
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        // A sheet under its own dialog (the route lies inside its window): its hotkeys, Escape
        // among them, are not the dialog's; the key goes on to the dialog.
        if (w->isVisible() && w->isEnabled() && !(w != focus && modalOver(w))) {
            const auto shortcuts = w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
            for (QShortcut* s : shortcuts) {
                const bool reaches = s->context() == Qt::WidgetWithChildrenShortcut || (s->context() == Qt::WidgetShortcut && w == focus);
                if (reaches && triggeredBy(s, key)) found << s;
            }
        }
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Widget && type != Qt::Popup && type != Qt::SubWindow) break;
    }
    return found;
}

// A window that takes the keys when it is shown: a dialog or sheet, not a popup, tooltip or tool
// window, nor one shown without activating.
bool takesKeysWhenShown(const QGraphicsItem* item) {
    if (!item || !item->isPanel() || !item->isVisible() || !item->isWidget()) return false;
    auto* proxy = qobject_cast<const QGraphicsProxyWidget*>(static_cast<const QGraphicsWidget*>(item));
    const QWidget* w = proxy ? proxy->widget() : nullptr;
    if (!w || w->testAttribute(Qt::WA_ShowWithoutActivating) || w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// The first widget of a window that Tab reaches, or the window itself, as a window system's
// activation focuses it.
QWidget* firstKeysOf(QWidget* window) {
    if (QWidget* stop = firstTabStop(window)) return stop;
    return (window->focusPolicy() & Qt::TabFocus) ? window : nullptr;
}

// The application's focus widget, while the window is scaled, is this view: shortcuts bound to
// a page widget and its children (or to the widget alone) never match it. The view matches them
// itself against the widget that has the keyboard inside the scene, at the same moment and with
// the same precedence: only when that widget does not claim the key for itself.
// A widget that acts on the release alone leaves the press ignored, and outside a view Qt still
// hands it the release. In a scene the release goes only to the item that took the press, so
// such a widget (the side menu's entries, a sheet's two-way switch) never heard its click in a
// scaled window. The proxy of the pages takes each press it is given.
class PressTakingProxy : public QGraphicsProxyWidget {
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        QGraphicsProxyWidget::mousePressEvent(event);
        event->accept();
    }
};

// The same for the window the pages open (a sheet, a dialog): Qt draws it by a proxy of its own,
// which it makes itself, so this item in the scene takes the presses that proxy is given.
class PressTaker : public QGraphicsItem {
public:
    PressTaker() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    void watch(QGraphicsItem* proxy) {
        proxy->removeSceneEventFilter(this);
        proxy->installSceneEventFilter(this);
    }

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override {
        if (event->type() != QEvent::GraphicsSceneMousePress || delivering_ || !scene()) return false;
        delivering_ = true;
        scene()->sendEvent(watched, event);
        delivering_ = false;
        event->accept();
        return true;
    }

private:
    bool delivering_ = false;
};

class ScalingView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress && swallow_) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool fired = key->keyCombination() == *swallow_;
            swallow_.reset();
            if (fired) return true;
        }
        if (event->type() != QEvent::ShortcutOverride) return QGraphicsView::event(event);
        swallow_.reset();
        const bool taken = QGraphicsView::event(event);
        if (event->isAccepted()) return taken;
        auto* key = static_cast<QKeyEvent*>(event);
        const QList<QShortcut*> shortcuts = focusShortcutsFor(focusInScene(scene()), key);
        if (shortcuts.isEmpty()) return taken;
        // Claimed here, the key comes back as a press that must not reach the page as well.
        key->accept();
        swallow_ = key->keyCombination();
        if (shortcuts.size() == 1)
            Q_EMIT shortcuts.front()->activated();
        else
            Q_EMIT shortcuts.front()->activatedAmbiguously();
        return true;
    }

private:
    std::optional<QKeyCombination> swallow_;
};

}  // namespace

ScalingBox::ScalingBox(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("scalingBox"));
    if (child_) {
        child_->setParent(this);
        child_->show();
    }
    relayout();
}

// Either this widget or, through the view's scene, the proxy owns the child.
ScalingBox::~ScalingBox() = default;

int ScalingBox::layoutWidthFor(int windowWidth) {
    return std::max(windowWidth, kMinimumLayoutWidth);
}

QSize ScalingBox::layoutSize() const {
    if (proxy_) return proxy_->size().toSize();
    return child_ ? child_->size() : QSize();
}

void ScalingBox::setBackgroundBrush(const QBrush& brush) {
    background_ = brush;
    if (view_) view_->setBackgroundBrush(brush);
}

void ScalingBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ScalingBox::embed() {
    if (proxy_ || !child_) return;
    QPointer<QWidget> focused = child_->focusWidget();
    if (!view_) {
        view_ = new ScalingView(this);
        view_->setObjectName(QStringLiteral("scalingView"));
        view_->setFrameShape(QFrame::NoFrame);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // No shape antialiasing on the view's own painter: a widget that fills itself is cut out of
        // its parent's paint, and with both edges blended at a scaled, fractional edge the pixels
        // under them showed through as a thin line. The widgets that draw curves ask for it.
        view_->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        view_->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
        view_->setFocusPolicy(Qt::StrongFocus);
        view_->setBackgroundBrush(background_);
        view_->setScene(new QGraphicsScene(view_));
        pressTaker_ = new PressTaker;
        view_->scene()->addItem(pressTaker_);
        // A page widget that takes the focus in the scene takes the window's keys with it, as it
        // does in a wide window: they reach it only through the view.
        connect(view_->scene(), &QGraphicsScene::focusItemChanged, view_, [this](QGraphicsItem* now, QGraphicsItem*, Qt::FocusReason reason) {
            if (now && proxy_ && view_->isVisible() && !view_->hasFocus()) view_->setFocus(reason);
        });
        view_->scene()->installEventFilter(this);
    }
    // A proxy takes only a widget without a parent.
    child_->setParent(nullptr);
    proxy_ = new PressTakingProxy;
    proxy_->setWidget(child_);
    child_->installEventFilter(this);
    qApp->installEventFilter(this);  // for the windows the pages open: see eventFilter
    view_->scene()->addItem(proxy_);
    view_->setGeometry(rect());
    view_->show();
    // A scene learns that its window is active only from the activation itself, or when it is
    // set on a view already shown: a window narrowed while active would leave it inactive, and
    // no page field could take the focus or a key.
    if (view_->isActiveWindow() && !view_->scene()->isActive()) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(view_->scene(), &activate);
    }
    if (focused) {
        // Keys reach the pages through the view.
        view_->setFocus(Qt::OtherFocusReason);
        focused->setFocus(Qt::OtherFocusReason);
    }
}

bool ScalingBox::eventFilter(QObject* watched, QEvent* event) {
    // A page that was for a moment wider than the layout grew with its minimum, and nothing
    // narrows it again: once the pages' size hints change, they are given the layout's size.
    if (watched == child_ && proxy_ && event->type() == QEvent::LayoutRequest && !relayoutQueued_) {
        relayoutQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                relayoutQueued_ = false;
                if (proxy_) relayout();
            },
            Qt::QueuedConnection);
    }
    // A window the pages open is drawn in the scene by a proxy of its own, which draws a title
    // bar around it unless told otherwise; a window without a frame keeps none there either.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* shown = static_cast<QWidget*>(watched);
        QGraphicsProxyWidget* own = shown->isWindow() ? shown->graphicsProxyWidget() : nullptr;
        if (own && own != proxy_ && shown->windowFlags().testFlag(Qt::FramelessWindowHint) && !own->windowFlags().testFlag(Qt::FramelessWindowHint))
            own->setWindowFlags(own->windowFlags() | Qt::FramelessWindowHint);
        if (own && own != proxy_ && pressTaker_ && own->scene() == pressTaker_->scene()) static_cast<PressTaker*>(pressTaker_)->watch(own);
        if (own && own != proxy_ && shown->isModal()) {
            modals_.removeAll(shown);
            modals_.append(shown);
        }
    }
    if (event->type() == QEvent::Hide && watched->isWidgetType()) modals_.removeAll(static_cast<QWidget*>(watched));
    if (proxy_ && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) toldFocus_ = w;
        else if (event->type() == QEvent::FocusOut && toldFocus_ == w) toldFocus_ = nullptr;
        else if (event->type() == QEvent::Show) tellTheFocusWhenShown(w);
    }
    // Nothing in the scene blocks the pages under a modal window, as a window system blocks the
    // windows under a modal dialog: a click beside it would make the pages the active panel and
    // take the keys. Such a press goes nowhere, and a key finds the keys on the modal window.
    if (view_ && watched == view_->scene() && landsBesideTheModal(event)) {
        event->accept();
        return true;
    }
    if (view_ && watched == view_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) giveTheModalTheKeys();
    // Queued: after the scene's own focus handling and whatever the window focuses as it shows.
    if (view_ && watched == view_->scene() && event->type() == QEvent::ActivationChange)
        QMetaObject::invokeMethod(this, &ScalingBox::giveTheActivePanelTheKeys, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// A window shown over the pages in the scene becomes its active panel, but nothing hands it the
// keys as a window system does when it activates a dialog window: they would still go to the
// page under it, or to no one. Its own focus widget gets them, or else its first Tab stop. When
// it closes no panel is active and the keys would go nowhere: the topmost window left, or else
// the pages, takes them, as a desktop activates the main window again.
void ScalingBox::giveTheActivePanelTheKeys() {
    if (!proxy_ || !view_ || !view_->scene()->isActive()) return;
    QGraphicsScene* scene = view_->scene();
    QGraphicsItem* panel = scene->activePanel();
    QWidget* content = nullptr;
    if (!panel) {
        if (scene->focusItem()) return;
        const auto items = scene->items();
        const auto top = std::find_if(items.begin(), items.end(), takesKeysWhenShown);
        if (top != items.end()) {
            scene->setActivePanel(*top);
            return;
        }
        content = child_;
    } else {
        if (!takesKeysWhenShown(panel)) return;
        content = static_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(panel))->widget();
    }
    if (!content) return;
    QWidget* keys = content->focusWidget();
    if (!keys || !keys->isVisible()) {
        keys = firstKeysOf(content);
    } else if (const QGraphicsItem* focused = scene->focusItem(); focused && focused->panel() == panel) {
        return;
    }
    if (keys) keys->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* ScalingBox::shownModal() {
    modals_.removeIf([](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible() || !w->graphicsProxyWidget(); });
    return modals_.isEmpty() ? nullptr : modals_.last().data();
}

bool ScalingBox::landsBesideTheModal(const QEvent* event) {
    QPointF at;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick:
        at = static_cast<const QGraphicsSceneMouseEvent*>(event)->scenePos();
        break;
    case QEvent::GraphicsSceneWheel:
        at = static_cast<const QGraphicsSceneWheelEvent*>(event)->scenePos();
        break;
    default:
        return false;
    }
    QWidget* modal = shownModal();
    if (!modal || !view_) return false;
    // Its own proxy holds what it opens in turn (a list's pop-up, a dialog over it).
    const QGraphicsProxyWidget* own = modal->graphicsProxyWidget();
    const auto items = view_->scene()->items(at, Qt::IntersectsItemShape, Qt::DescendingOrder, view_->transform());
    const auto top = std::find_if(items.begin(), items.end(), [](const QGraphicsItem* item) { return item->isVisible(); });
    return top == items.end() || !(*top == own || own->isAncestorOf(*top));
}

void ScalingBox::giveTheModalTheKeys() {
    QWidget* modal = shownModal();
    if (!modal || !view_) return;
    QGraphicsProxyWidget* own = modal->graphicsProxyWidget();
    QGraphicsScene* scene = view_->scene();
    const QGraphicsItem* focused = scene->focusItem();
    if (focused && (focused == own || own->isAncestorOf(focused))) return;
    scene->setActivePanel(own);
    if (QWidget* keys = keysOfModal(modal)) keys->setFocus(Qt::ActiveWindowFocusReason);
}

// In a window drawn in the scene a widget is its window's active one only while it is shown: one
// given the keys before it shows (a field focused as it is built) takes them without a focus-in,
// and the one that had them hears no focus-out. A wide window tells both at once. Told as it
// shows instead, a field draws its ring and its caret, and the other drops its own.
void ScalingBox::tellTheFocusWhenShown(QWidget* shown) {
    if (shown == toldFocus_ || shown->isWindow() || shown->window()->focusWidget() != shown || !shown->hasFocus()) return;
    const QGraphicsProxyWidget* own = shown->window()->graphicsProxyWidget();
    if (!own || !view_ || own->scene() != view_->scene()) return;
    const auto tell = [](QWidget* w, QEvent::Type type) {
        QPointer<QWidget> alive(w);
        QFocusEvent event(type, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(w, &event);
        if (alive) QCoreApplication::sendEvent(alive->style(), &event);
    };
    if (QWidget* before = toldFocus_; before && !before->hasFocus()) tell(before, QEvent::FocusOut);
    tell(shown, QEvent::FocusIn);
}

void ScalingBox::release() {
    if (!proxy_) return;
    QPointer<QWidget> focused = child_ ? child_->focusWidget() : nullptr;
    if (child_) child_->removeEventFilter(this);
    qApp->removeEventFilter(this);
    proxy_->setWidget(nullptr);
    delete proxy_;
    proxy_ = nullptr;
    view_->hide();
    if (!child_) return;
    child_->setParent(this);
    child_->show();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
}

void ScalingBox::relayout() {
    if (!child_) return;
    const int width = std::max(1, this->width());
    const int layoutWidth = layoutWidthFor(width);
    scale_ = qreal(width) / qreal(layoutWidth);
    if (layoutWidth == width) {
        release();
        child_->setGeometry(rect());
        return;
    }
    embed();
    view_->setGeometry(rect());
    const int layoutHeight = int(std::ceil(qreal(std::max(1, height())) / scale_));
    proxy_->setMinimumSize(0, 0);
    proxy_->resize(layoutWidth, layoutHeight);
    // The proxy may already have the size while its page, held wider by its minimum a moment
    // ago, still has not.
    if (child_->size() != QSize(layoutWidth, layoutHeight)) child_->resize(layoutWidth, layoutHeight);
    view_->scene()->setSceneRect(0, 0, layoutWidth, layoutHeight);
    view_->setTransform(QTransform::fromScale(scale_, scale_));
}

}  // namespace tovix
