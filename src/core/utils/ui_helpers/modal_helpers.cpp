#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/motion.h"

#include "core/async/completer.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/focus_ring.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyleHints>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <memory>

namespace tovix {

namespace {

constexpr const char* kModalDefault = "modalDefault";

// The surface: the content on a rounded background; which corners are rounded depends on the side.
class Surface : public QWidget {
public:
    Surface(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
        setObjectName(QStringLiteral("modalSurface"));
        setAttribute(Qt::WA_StyledBackground, false);
    }
    void setCorners(double radius, std::optional<Side> side) {
        radius_ = radius;
        side_ = side;
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        const QRectF r = rect();
        const double rr = std::min(radius_, std::min(r.width(), r.height()) / 2);
        bool tl = true, tr = true, bl = true, br = true;
        if (side_) {
            switch (*side_) {
            case Side::right: tr = br = false; break;
            case Side::left: tl = bl = false; break;
            case Side::top: tl = tr = false; break;
            case Side::bottom: bl = br = false; break;
            }
        }
        QPainterPath path;
        path.moveTo(r.left() + (tl ? rr : 0), r.top());
        path.lineTo(r.right() - (tr ? rr : 0), r.top());
        if (tr) path.arcTo(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr, 90, -90);
        path.lineTo(r.right(), r.bottom() - (br ? rr : 0));
        if (br) path.arcTo(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr, 0, -90);
        path.lineTo(r.left() + (bl ? rr : 0), r.bottom());
        if (bl) path.arcTo(r.left(), r.bottom() - 2 * rr, 2 * rr, 2 * rr, 270, -90);
        path.lineTo(r.left(), r.top() + (tl ? rr : 0));
        if (tl) path.arcTo(r.left(), r.top(), 2 * rr, 2 * rr, 180, -90);
        path.closeSubpath();
        p.drawPath(path);
    }

private:
    QColor colour_;
    double radius_ = 24;
    std::optional<Side> side_;
};

// Text in a modal can be selected and copied with the standard menu.
void makeTextSelectable(QWidget* content) {
    for (auto* label : content->findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
    if (auto* label = qobject_cast<QLabel*>(content)) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
}

// The topmost open overlay stacked above `w` in its window; over a window itself (a sheet of
// its own), any open overlay it holds.
ModalRoute* routeOver(const QWidget* w) {
    if (w && w->isWindow()) {
        const QObjectList& children = w->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i) {
            auto* route = qobject_cast<ModalRoute*>(children.at(i));
            if (route && route->isVisible() && !route->isClosing()) return route;
        }
        return nullptr;
    }
    for (const QWidget* child = w; child && !child->isWindow(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (!parent) break;
        const QObjectList& siblings = parent->children();
        const qsizetype at = siblings.indexOf(const_cast<QWidget*>(child));
        for (qsizetype i = siblings.size() - 1; i > at; --i) {
            auto* route = qobject_cast<ModalRoute*>(siblings.at(i));
            if (route && route->isVisible() && !route->isClosing()) return route;
        }
    }
    return nullptr;
}

bool isWithin(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

// A modal window over `w`'s own: the application's modal window, or, where the pages are drawn
// by a scene (a scaled-down window), the modal panel the scene has active.
QWidget* modalWindowOver(const QWidget* w) {
    const QWidget* own = w->window();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !isWithin(own, modal)) return modal;
    QGraphicsProxyWidget* proxy = own->graphicsProxyWidget();
    QGraphicsItem* panel = proxy && proxy->scene() ? proxy->scene()->activePanel() : nullptr;
    if (!panel || panel == proxy || !panel->isWidget()) return nullptr;
    auto* other = qobject_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(panel));
    QWidget* window = other ? other->widget() : nullptr;
    if (!window || !window->isVisible() || window->windowModality() == Qt::NonModal || isWithin(own, window)) return nullptr;
    return window;
}

// The last mouse press the application saw: where and when. A route opened by a click takes it
// as the press that opened it.
class PressOrigin : public QObject {
public:
    static PressOrigin& instance() {
        static QPointer<PressOrigin> self;
        if (!self) {
            self = new PressOrigin(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(self);
        }
        return *self;
    }
    std::optional<std::pair<quint64, QPointF>> last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // As the window had it from the display: what it hands on to its widgets (and a scaled
        // view to the widgets it draws) need not keep the press's time.
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            const auto* press = static_cast<const QMouseEvent*>(event);
            last_ = std::pair<quint64, QPointF>(press->timestamp(), press->globalPosition());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    std::optional<std::pair<quint64, QPointF>> last_;
};

// From the application's start, so that it has seen the press that opens the first dialog.
void watchPresses() { PressOrigin::instance(); }
Q_COREAPP_STARTUP_FUNCTION(watchPresses)

// Where a key event started and where the keys were then. Qt hands a key its receiver ignored
// on to the receiver's parents (a field ignores the Return it submitted on), so a parent must
// judge the key by where it started, and leave it alone once what it started has opened another
// dialog or moved the keys.
class KeyOrigin : public QObject {
public:
    static KeyOrigin& instance() {
        static QPointer<KeyOrigin> self;
        if (!self) {
            self = new KeyOrigin(qApp);
            qApp->installEventFilter(self);
        }
        return *self;
    }

    void note(QObject* watched, const QEvent* event) {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyRelease) {
            event_ = nullptr;
            pressed_ = 0;
            return;
        }
        if (type == QEvent::Show) {
            markOpened(watched);
            return;
        }
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType()) return;
        auto* w = static_cast<QWidget*>(watched);
        // (A key event made on the stack may take the address of the one before it.)
        const int key = static_cast<const QKeyEvent*>(event)->key();
        const bool same = event == event_ && type == type_ && key == key_;
        // Handed on to a parent of where it started (or to where a scene's item sent it).
        if (same && (isWithin(origin_, w) || isWithin(first_, w))) return;
        if (!same) {
            first_ = w;
            // A new key; the shortcut overrides and presses Qt makes of one key (again for each
            // parent a scene's item hands it on to) are that key until it is released.
            if (pressed_ != key) ++serial_;
            pressed_ = key;
        }
        event_ = event;
        type_ = type;
        key_ = key;
        origin_ = w;
        focus_ = QApplication::focusWidget();
    }

    // The first receiver of `event`, or null when this event was not seen.
    QWidget* origin(const QEvent* event) const { return event == event_ ? origin_.data() : nullptr; }
    // What the event started moved the keys to another widget (a dialog it opened, a page it
    // turned to).
    bool keysMoved(const QEvent* event) const { return event == event_ && focus_ != QApplication::focusWidget(); }
    // `modal` opened while the key of `event` was on its way (a hotkey matched as it passed):
    // that key was not pressed at the modal.
    bool openedBy(const QWidget* modal, const QEvent* event) const {
        const QVariant at = modal->property(kOpenedAtKey);
        return event == event_ && at.isValid() && at.toULongLong() == serial_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        note(watched, event);
        return false;
    }

private:
    using QObject::QObject;
    static constexpr const char* kOpenedAtKey = "modalOpenedAtKey";
    void markOpened(QObject* watched) const {
        if (!watched->isWidgetType()) return;
        auto* w = static_cast<QWidget*>(watched);
        if (qobject_cast<ModalRoute*>(w) || (w->isWindow() && w->windowModality() != Qt::NonModal)) w->setProperty(kOpenedAtKey, QVariant::fromValue(serial_));
    }
    quint64 serial_ = 0;
    int pressed_ = 0;
    const QEvent* event_ = nullptr;
    QEvent::Type type_ = QEvent::None;
    int key_ = 0;
    QPointer<QWidget> first_;
    QPointer<QWidget> origin_;
    QPointer<QWidget> focus_;
};

bool editsText(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

// Presses the default button when the widget with the keys leaves Return alone. A button marked
// default answers it from anywhere; a dialog's only button, not from a field or a list that may
// act on Return itself.
bool pressDefault(QWidget* modal, QWidget* from) {
    QAbstractButton* button = modalDefaultButton(modal);
    if (!button) return false;
    // The keys are in another dialog or sheet by now: the key is not this one's.
    if (QWidget* now = QApplication::focusWidget(); now && now->window() == modal->window() && !isWithin(now, modal) && !isWithin(modal, now))
        return false;
    const bool marked = button->property(kModalDefault).toBool() || (qobject_cast<QPushButton*>(button) && static_cast<QPushButton*>(button)->isDefault());
    // (A widget counts as its own ancestor.)
    const bool plainPlace = !from || from == modal || !modal->isAncestorOf(from) || qobject_cast<QAbstractButton*>(from);
    if (!marked && (!plainPlace || editsText(from))) return false;
    if (auto* custom = qobject_cast<CustomButton*>(button)) custom->activate();
    else if (button->isEnabled()) button->click();
    return true;
}

bool isPlainEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
}

// A dialog window's Return that neither its focus widget nor the dialog itself took (a dialog
// knows only push buttons as defaults) presses its default button.
class ReturnPressesDefault : public QObject {
public:
    explicit ReturnPressesDefault(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
        setObjectName(QStringLiteral("returnPressesDefault"));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::KeyPress || resending_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isPlainEnter(key)) return false;
        // The dialog's own handling first (its push button default, or its own Return), on a
        // copy; a dialog takes every Return, so what counts is whether it is still open.
        const bool pushDefault = qobject_cast<QPushButton*>(modalDefaultButton(dialog_)) != nullptr;
        const KeyOrigin& origin = KeyOrigin::instance();
        QPointer<QWidget> from = origin.origin(key) ? origin.origin(key) : dialog_->focusWidget();
        if (origin.keysMoved(key) || (from && modalOver(from))) return false;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        resending_ = true;
        QCoreApplication::sendEvent(dialog_, &copy);
        resending_ = false;
        if (dialog_ && dialog_->isVisible() && !pushDefault) pressDefault(dialog_, from);
        return true;
    }

private:
    QPointer<QWidget> dialog_;
    bool resending_ = false;
};

// A widget that uses Tab itself: a text editor that types it, a list that steps its cells by it.
bool takesTabItself(const QWidget* w) {
    if (auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (auto* view = qobject_cast<const QAbstractItemView*>(w)) return view->tabKeyNavigation();
    return false;
}

// The list of a sheet (its order rows, its lines): the first list among its Tab stops that shows
// rows.
QAbstractItemView* listOf(QWidget* modal) {
    for (QWidget* stop : tabStops(modal)) {
        auto* view = qobject_cast<QAbstractItemView*>(stop);
        if (view && view->model() && view->model()->rowCount(view->rootIndex()) > 0) return view;
    }
    return nullptr;
}

// A button Qt steps the keys from with the arrows, as it does with Tab: one of no group of its own.
bool stepsByArrows(const QWidget* w) {
    auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && !button->autoExclusive() && !button->group();
}

// The keys that move the focus stay on the dialog or sheet that has them. Tab and Shift+Tab go
// round a dialog's own controls: its widgets lie in the focus chain of the window it was opened
// over, and, drawn in a scaled window's scene, its proxy hands the keys on to the next item
// there, so Qt's own Tab would give them past its last control to the page under it, or to no
// one. The arrows on a button step the keys as Tab does, round the same controls; Up and Down
// there are the sheet's list's, which marks its next row, as before Tab moved the keys off it.
class FocusKeys : public QObject {
public:
    static FocusKeys& instance() {
        static QPointer<FocusKeys> self;
        if (!self) {
            self = new FocusKeys(qApp);
            qApp->installEventFilter(self);
        }
        return *self;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool tab = k == Qt::Key_Tab || k == Qt::Key_Backtab;
        const bool arrow = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right;
        auto* w = static_cast<QWidget*>(watched);
        if (isPlainEnter(key)) return pressRinged(w);
        if (!tab && !arrow) return false;
        ModalRoute* route = ModalRoute::of(w);
        QWidget* dialog = w->window();
        const bool keptDialog = !route && qobject_cast<QDialog*>(dialog) && dialog->isVisible();
        if (!route && !keptDialog) return false;
        QWidget* modal = route ? static_cast<QWidget*>(route) : dialog;
        // Where the key starts only: the widget with the keys, or the dialog holding them itself.
        if (w != dialog->focusWidget() && w != dialog) return false;
        if (tab) {
            // A route goes round its widgets itself.
            if (route || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || takesTabItself(w)) return false;
            moveFocusWithin(modal, k == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !stepsByArrows(w)) return false;
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            if (QAbstractItemView* list = listOf(modal)) {
                list->setFocus(Qt::TabFocusReason);
                QCoreApplication::sendEvent(list, key);
                return true;
            }
        }
        if (route) return false;
        moveFocusWithin(modal, k == Qt::Key_Down || k == (w->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right));
        return true;
    }

private:
    using QObject::QObject;

    // Enter presses the button of a dialog or sheet that the ring marks, as Space does, rather
    // than the dialog's default (the kit's own buttons draw their ring and take Enter themselves).
    static bool pressRinged(QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || ringedWidget() != w || !button->isEnabled()) return false;
        if (!ModalRoute::of(w) && !qobject_cast<QDialog*>(w->window())) return false;
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) push->showMenu();
        else button->click();
        return true;
    }
};

QWidget* windowOf(QWidget* context) {
    QWidget* w = context ? context->window() : nullptr;
    if (!w) throw std::logic_error("a modal needs a window to open in");
    return w;
}

// A kit dialog made with a parent in the scaled view is a window of that scene, drawn by a proxy
// of its own; hosted in an overlay it is a plain part of the window and must leave that proxy,
// which would otherwise go on drawing and taking its clicks (an empty box in the overlay).
void leaveOwnProxy(QWidget* content) {
    QGraphicsProxyWidget* own = content->graphicsProxyWidget();
    if (!own) return;
    own->setWidget(nullptr);
    delete own;
}

}  // namespace

ModalRoute::ModalRoute(QWidget* window, QWidget* content, QColor barrier, QColor surface, bool dismissible)
    : QWidget(window), barrier_(barrier), dismissible_(dismissible) {
    setObjectName(QStringLiteral("modalBarrier"));
    setAccessibleName(tr("Dialog"));
    KeyOrigin::instance();
    FocusKeys::instance();
    setFocusPolicy(Qt::StrongFocus);
    auto* s = new Surface(this, surface);
    surface_ = s;
    auto* layout = new QVBoxLayout(s);
    layout->setContentsMargins(0, 0, 0, 0);
    leaveOwnProxy(content);
    content->setParent(s, Qt::Widget);
    layout->addWidget(content);
    makeTextSelectable(content);
    // A kit dialog shown here is part of the overlay, not a window: its accept answers true,
    // its reject nothing, and either closes the overlay. It takes every Return itself, so its
    // default button is pressed there.
    if (auto* dialog = qobject_cast<QDialog*>(content)) {
        attachModalKeys(dialog);
        connect(dialog, &QDialog::finished, this, [this](int code) { close(code == QDialog::Accepted ? QVariant(true) : QVariant()); });
    }
    window->installEventFilter(this);
    // A centred dialog whose content changes its size (a step of a wizard) stays centred and
    // holds it all.
    s->installEventFilter(this);
    setGeometry(window->rect());
    placeSurface();
    // Where the keys were, before content that takes them as it shows moves them.
    if (QWidget* before = window->focusWidget(); before && !isAncestorOf(before)) focusBefore_ = before;
    show();
    raise();
    openingPress_ = PressOrigin::instance().last();
    // Content that gave one of its fields the focus while it was shown, or while it was built,
    // keeps it; content that takes the focus by Tab itself (a page with its own keys) gets it;
    // otherwise the route holds it. Either way the keys under it no longer reach the page.
    QWidget* focused = window->focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        if (QWidget* chosen = content->focusWidget(); chosen && content->isAncestorOf(chosen) && chosen->isEnabled() && chosen->isVisibleTo(content))
            chosen->setFocus(Qt::OtherFocusReason);
        else if (content->focusPolicy() & Qt::TabFocus)
            content->setFocus();
        else
            setFocus();
    }
    // Nothing under the route takes the keys back while it is open (a page that focuses itself
    // as it shows, a list that refreshes).
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepKeys(now); });
}

// The content's widgets give up the focus as QWidget's destructor deletes them: by then this
// route is no longer a route, and must not hear of it.
ModalRoute::~ModalRoute() { disconnect(focusWatch_); }

void ModalRoute::keepKeys(QWidget* now) {
    if (!now || closing_ || !isVisible() || modalOver(now) != this) return;
    QPointer<ModalRoute> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->closing_ || !self->isVisible()) return;
            QWidget* focused = self->window()->focusWidget();
            if (focused && modalOver(focused) != self.data()) return;
            if (QWidget* keys = keysOfModal(self)) keys->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool ModalRoute::focusNextPrevChild(bool next) {
    moveFocusWithin(this, next);
    return true;
}

ModalRoute* ModalRoute::of(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ModalRoute*>(w)) return route;
    }
    return nullptr;
}

void ModalRoute::setSheet(Side side, double radius, std::function<QRect(const QRect&)> place) {
    side_ = side;
    placeSheet_ = std::move(place);
    target_ = placeSheet_(rect());
    centred_ = false;
    static_cast<Surface*>(surface_)->setCorners(radius, side);
    surface_->setGeometry(offscreen());
    auto* motion = new QPropertyAnimation(surface_, "geometry", this);
    motion->setDuration(motionMs(kTransitionMs));
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(offscreen());
    motion->setEndValue(target_);
    motion_ = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalRoute::placeSheet() {
    if (!placeSheet_ || closing_) return;
    target_ = placeSheet_(rect());
    if (motion_) motion_->setEndValue(target_);
    else surface_->setGeometry(target_);
}

QRect ModalRoute::offscreen() const {
    QRect r = target_;
    switch (side_.value_or(Side::right)) {
    case Side::right: r.moveLeft(width()); break;
    case Side::left: r.moveRight(-1); break;
    case Side::top: r.moveBottom(-1); break;
    case Side::bottom: r.moveTop(height()); break;
    }
    return r;
}

void ModalRoute::placeSurface() {
    if (!centred_) return;
    QSize size = surface_->sizeHint().boundedTo(this->size());
    surface_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ModalRoute::close(QVariant result) {
    if (closing_) return;
    closing_ = true;
    // Closed while still sliding in: the way out starts from where it is.
    if (motion_) motion_->stop();
    auto finish = [this, result] {
        // The keys go back to where they were before the route opened, as after a dialog, when
        // the route had them (or no one has them now).
        QWidget* focused = window()->focusWidget();
        const bool hadKeys = !focused || focused == this || isAncestorOf(focused);
        hide();
        if (hadKeys && focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
        Q_EMIT finished(result);
        deleteLater();
    };
    if (!side_) {
        finish();
        return;
    }
    auto* motion = new QPropertyAnimation(surface_, "geometry", this);
    motion->setDuration(motionMs(kTransitionMs));
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(surface_->geometry());
    motion->setEndValue(offscreen());
    connect(motion, &QPropertyAnimation::finished, this, finish);
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::LayoutRequest && centred_) {
        QMetaObject::invokeMethod(
            this, [this] { placeSurface(); }, Qt::QueuedConnection);
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeSurface();
        // A sheet placed for the window's old size would stand past its new edge.
        placeSheet();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalRoute::paintEvent(QPaintEvent*) {
    if (barrier_.alpha() == 0) return;
    QPainter p(this);
    p.fillRect(rect(), barrier_);
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
    // The second press of a double-click whose first click opened the route, judged as Qt judges a
    // double-click: soon after and near the press before it.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const auto now = PressOrigin::instance().last();
    const bool tailOfTheOpeningClick = !pressed_ && openingPress_ && now && now->first > openingPress_->first &&
                                       now->first - openingPress_->first < quint64(hints->mouseDoubleClickInterval()) &&
                                       (now->second - openingPress_->second).manhattanLength() <= hints->mouseDoubleClickDistance();
    pressed_ = true;
    const bool beside = !surface_->geometry().contains(event->position().toPoint()) && !tailOfTheOpeningClick;
    if (beside && dismissible_) close();
    // A tap beside a route that stays changes nothing: the keys go back where they were.
    if (beside && !dismissible_) {
        if (QWidget* last = surface_->focusWidget(); last && last->isVisible() && last->isEnabled()) last->setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void ModalRoute::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && escapeCloses_) close();
    if (isPlainEnter(event) && !closing_) {
        // Judged by where the key started; a key that already moved the keys (a field's Return
        // that opened a dialog or turned the page) is spent.
        const KeyOrigin& origin = KeyOrigin::instance();
        QWidget* from = origin.origin(event) ? origin.origin(event) : window()->focusWidget();
        if (!origin.keysMoved(event) && !(from && modalOver(from))) pressDefault(surface_, from == this ? nullptr : from);
    }
    event->accept();
}

QWidget* modalOver(const QWidget* w) {
    if (!w) return nullptr;
    if (ModalRoute* route = routeOver(w)) return route;
    return modalWindowOver(w);
}

QWidget* topLayerOver(QWidget* context) {
    QWidget* top = windowOf(context);
    const QRect covered(top->mapToGlobal(QPoint(0, 0)), top->size());
    // (A modal window inside its own chain ends the walk.)
    for (int depth = 0; depth < 16; ++depth) {
        QWidget* over = modalWindowOver(top);
        if (!over || over->window() == top) break;
        over = over->window();
        // A small window (a question, a file chooser) would clip an overlay to its own size.
        const QRect area(over->mapToGlobal(QPoint(0, 0)), over->size());
        if (!over->graphicsProxyWidget() && !area.contains(covered.center())) break;
        if (!over->graphicsProxyWidget() && (area.width() < covered.width() || area.height() < covered.height())) break;
        top = over;
    }
    return top;
}

QWidget* keysOfModal(QWidget* modal) {
    if (!modal) return nullptr;
    QWidget* keys = modal->focusWidget();
    if (keys && (keys == modal || modal->isAncestorOf(keys)) && keys->isVisible() && keys->isEnabled()) return keys;
    return modal;
}

void giveModalTheKeys(QWidget* modal) {
    if (!modal || !modal->isVisible()) return;
    // A field, list or page the dialog focused as it opened keeps the keys (its own shortcuts
    // answer there); a button does not: the first Tab must land on the first, safe button, and
    // Return is the default's.
    QWidget* focused = modal->focusWidget();
    const bool kept = focused && modal->isAncestorOf(focused) && !qobject_cast<QAbstractButton*>(focused);
    if (!kept) modal->setFocus(Qt::ActiveWindowFocusReason);
    if (modal->isWindow() && !modal->graphicsProxyWidget()) {
        // Without a window manager a new window gets no keyboard of its own.
        modal->raise();
        modal->activateWindow();
    }
}

QAbstractButton* modalDefaultButton(QWidget* modal) {
    if (!modal) return nullptr;
    const auto buttons = modal->findChildren<QAbstractButton*>();
    for (auto* button : buttons) {
        if (button->property(kModalDefault).toBool() && button->isVisible()) return button;
    }
    for (auto* button : buttons) {
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault() && push->isVisible()) return push;
    }
    QAbstractButton* only = nullptr;
    int labelled = 0;
    for (auto* button : buttons) {
        if (!qobject_cast<CustomButton*>(button) || !button->isVisible() || button->window() != modal->window()) continue;
        only = button;
        ++labelled;
    }
    return labelled == 1 ? only : nullptr;
}

namespace {

// The Escape a shortcut under the top layer handed on, on its way to the top layer.
bool handingEscape = false;

// Escape in an open pop-up window (a list, a menu, a calendar) closes that pop-up.
bool closesOwnLayer(QObject* watched, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    QWidget* popup = QApplication::activePopupWidget();
    return popup && (w == popup || popup->isAncestorOf(w));
}

}  // namespace

bool guardModalKeys(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) {
        // A page's hotkey, matched while the page's window still had the keys, is not its to
        // take while a dialog or sheet lies over it.
        // (A button's own shortcut comes to the button itself.)
        auto* shortcut = qobject_cast<QShortcut*>(watched);
        QObject* ownerObject = shortcut ? shortcut->parent() : watched;
        auto* owner = ownerObject && ownerObject->isWidgetType() ? static_cast<QWidget*>(ownerObject) : nullptr;
        QWidget* over = owner ? modalOver(owner) : nullptr;
        if (!over) return false;
        // One Escape closes one layer: the layer below's own Escape is not matched; the key goes
        // to the top layer, as if no shortcut had been there.
        if (static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape)) {
            QWidget* keys = QApplication::focusWidget();
            if (!keys || !(keys == over || over->isAncestorOf(keys)) || modalOver(keys)) keys = keysOfModal(over);
            if (keys && !handingEscape) {
                // Sent, a key is matched against the shortcuts again: this one is not.
                handingEscape = true;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(keys, &escape);
                handingEscape = false;
            }
        }
        return true;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (type == QEvent::ShortcutOverride && (closesOwnLayer(watched, static_cast<QKeyEvent*>(event)) || handingEscape)) {
        // A pop-up's Escape is the pop-up's: accepted here, no shortcut of the layer below takes it.
        event->accept();
        return true;
    }
    KeyOrigin& origin = KeyOrigin::instance();
    origin.note(watched, event);
    if (type == QEvent::KeyRelease || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    // Only where the key started: a parent it is handed on to may lie under a dialog that the
    // key itself opened, and that dialog must not take it a second time.
    if (origin.origin(event) != target) return false;
    QWidget* over = modalOver(target);
    if (!over || origin.openedBy(over, event)) return false;
    QWidget* keys = keysOfModal(over);
    if (!keys) return false;
    // The modal takes the keys before the page's shortcuts are matched against them.
    if (!keys->hasFocus()) {
        keys->setFocus(Qt::OtherFocusReason);
        if (over->isWindow() && !over->graphicsProxyWidget()) over->activateWindow();
    }
    if (type == QEvent::ShortcutOverride) return false;
    QCoreApplication::sendEvent(keys, event);
    return true;
}

void attachModalKeys(QDialog* dialog) {
    KeyOrigin::instance();
    FocusKeys::instance();
    if (dialog && !dialog->findChild<QObject*>(QStringLiteral("returnPressesDefault"), Qt::FindDirectChildrenOnly)) new ReturnPressesDefault(dialog);
}

void keepFocusKeysOnModals() { FocusKeys::instance(); }

void setModalDefault(QAbstractButton* button) {
    if (button) button->setProperty(kModalDefault, true);
}

ModalRoute* openDialog(QWidget* context, QWidget* child, const DialogOptions& options) {
    return new ModalRoute(windowOf(context), child, options.barrierColor.value_or(ModalRoute::kDialogBarrier),
                          options.backgroundColor.value_or(Qt::white), options.barrierDismissible);
}

ModalRoute* openSheet(QWidget* context, const std::function<QWidget*()>& builder, const SheetOptions& options) {
    QWidget* window = windowOf(context);
    QWidget* content = builder();
    auto* route = new ModalRoute(window, content, options.isFirstLayer ? ModalRoute::kSheetBarrier : QColor(Qt::transparent),
                                 options.backgroundColor, options.barrierDismissible);
    route->setEscapeCloses(options.escapeDismissible.value_or(options.barrierDismissible));
    const QSize hint = content->sizeHint();
    auto place = [options, hint](const QRect& window) {
        const QRect area = window.marginsRemoved(options.padding);
        const bool vertical = options.side == Side::left || options.side == Side::right;
        QSize size(options.width.value_or(vertical ? hint.width() : area.width()),
                   options.height.value_or(vertical ? area.height() : hint.height()));
        size = size.boundedTo(area.size());
        Qt::Alignment align = options.alignment.value_or([&] {
            switch (options.side) {
            case Side::left: return Qt::AlignLeft | Qt::AlignVCenter;
            case Side::top: return Qt::AlignTop | Qt::AlignHCenter;
            case Side::bottom: return Qt::AlignBottom | Qt::AlignHCenter;
            case Side::right: break;
            }
            return Qt::AlignRight | Qt::AlignVCenter;
        }());
        int x = area.left() + (area.width() - size.width()) / 2;
        int y = area.top() + (area.height() - size.height()) / 2;
        if (align & Qt::AlignLeft) x = area.left();
        if (align & Qt::AlignRight) x = area.right() + 1 - size.width();
        if (align & Qt::AlignTop) y = area.top();
        if (align & Qt::AlignBottom) y = area.bottom() + 1 - size.height();
        return QRect(QPoint(x, y), size);
    };
    route->setSheet(options.side, options.radius, std::move(place));
    return route;
}

QCoro::Task<QVariant> routeResult(QPointer<ModalRoute> route) {
    if (!route) co_return QVariant();
    auto result = std::make_shared<async::Completer<QVariant>>();
    QObject::connect(route, &ModalRoute::finished, route, [result](const QVariant& v) { result->complete(v); });
    QObject::connect(route, &QObject::destroyed, [result] { result->complete(QVariant()); });
    auto waiting = result->wait();
    const QVariant value = co_await waiting;
    co_return value;
}

void closeModal(QWidget* inside, QVariant result) {
    if (auto* route = ModalRoute::of(inside)) route->close(std::move(result));
}

}  // namespace tovix
