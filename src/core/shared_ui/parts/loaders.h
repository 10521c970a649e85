#pragma once

// Loaders and placeholders: spinners, the loading overlay, the shimmer over placeholder rows,
// the empty-list message and the router's error page.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAbstractItemView;
class QLabel;
class QPainter;
class QTimer;
class QVariantAnimation;

namespace tovix {

// A ring turning once every 900 ms while shown; the animation runs only while it is visible.
class AppLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadingIndicator(int size = 24, QColor color = QColor(0x1F, 0x78, 0xFF), QWidget* parent = nullptr);
    bool isAnimating() const;
    // The same ring for a painted row or tile, turned by `turn` (0 .. 1 of a full turn).
    static void paint(QPainter& p, const QRectF& box, const QColor& color, double turn);
    static constexpr int kTurnMs = 900;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QColor color_;
    QVariantAnimation* spin_ = nullptr;
};

// While on, a button's icon is the kit's ring turning in its place; its own icon comes back
// once it is off. The button keeps its look otherwise (inert is up to its click handler).
class IconSpinner : public QObject {
    Q_OBJECT
public:
    explicit IconSpinner(QAbstractButton* button, QColor color = QColor(0x1F, 0x78, 0xFF));
    void setSpinning(bool on);
    bool isSpinning() const { return spinning_; }

private:
    void draw();

    QAbstractButton* button_;
    QColor color_;
    QIcon icon_;
    bool spinning_ = false;
    QVariantAnimation* turn_ = nullptr;
};

// Turns the spinners that a list's rows paint (rows hold no widgets): each paint of one notes
// its box and takes the turn; while any was painted the turn runs and those boxes are painted
// again, and it stops once none is painted any more.
class PaintedSpinners : public QObject {
    Q_OBJECT
public:
    PaintedSpinners(QAbstractItemView* view, QObject* parent, int turnMs = AppLoadingIndicator::kTurnMs);
    // Notes a spinner painted in `box` (viewport coordinates); its turn, 0 .. 1.
    double turnFor(const QRect& box);
    bool isTurning() const;

private:
    // The view's viewport, held as a plain widget: it may be asked for while the view goes.
    QPointer<QWidget> viewport_;
    QVariantAnimation* turn_ = nullptr;
    QList<QRect> boxes_;
};

// The looping loading animation: three dots rising one after another.
class LoadingAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LoadingAnimation(QWidget* parent = nullptr);
    bool isAnimating() const;
    QSize sizeHint() const override { return QSize(96, 48); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QVariantAnimation* phase_ = nullptr;
};

// While loading, the child is covered by white at 80 % with LoadingAnimation in the centre. The
// cover takes every tap, and keys meant for the child are dropped until the loading ends.
class LoadingOverlayWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlayWidget(QWidget* child, bool loading = false, int radius = 0, QWidget* parent = nullptr);
    ~LoadingOverlayWidget() override;
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    QWidget* child() const { return child_; }
    QWidget* cover() const { return cover_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loading_ = false;
    QPointer<QWidget> child_;
    QWidget* cover_ = nullptr;
};

// What a wait is for, in words: nothing while the wait is short, the text once it has lasted half
// a second, and nothing again once it ends.
class WaitNote : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSayAfterMs = 500;
    explicit WaitNote(QWidget* parent = nullptr);
    // The wait and what it is for; an empty text ends it.
    void setWait(const QString& text);
    // The words shown now: empty while the wait is short or over.
    QString shownText() const;

private:
    QLabel* label_ = nullptr;
    QTimer* timer_ = nullptr;
    QString text_;
    bool lasted_ = false;
};

// The full-page loader: a blue ring, centred.
class MainLoader : public QWidget {
    Q_OBJECT
public:
    explicit MainLoader(QWidget* parent = nullptr);
};

// While loading, the child is drawn as a grey silhouette with a lighter band sweeping left to
// right every 1500 ms; otherwise the child as is.
class MakeShimmer : public QWidget {
    Q_OBJECT
public:
    explicit MakeShimmer(QWidget* child, bool loading = true, QWidget* parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // The band's position: 0 at the left edge .. 1 at the right.
    double phase() const;
    // The band moves only while loading and shown.
    bool isAnimating() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    friend class ShimmerCover;
    bool loading_ = false;
    QWidget* child_ = nullptr;
    QWidget* cover_ = nullptr;
    QVariantAnimation* sweep_ = nullptr;
};

// The message of an empty list: a centred title, the subtitle 12 below, optionally in a dotted
// border; half the window high, or less where its place has less room.
class EmptyCart : public QWidget {
    Q_OBJECT
public:
    EmptyCart(const QString& title, const QString& subtitle = {}, bool dotted = false, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    bool isDotted() const { return dotted_; }
    QSize sizeHint() const override;
    // Its wrapped texts would make its height follow its width, and a layout would then give it
    // only the texts' height: it is as high as its size hint says instead.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;

private:
    bool dotted_;
    int half_ = 0;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

// The router's error page: "ERROR_PAGE_NOT_FOUND" and a button back to the dashboard.
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHomeRoute = QStringLiteral("/dashboardPage");
    explicit ErrorPage(QWidget* parent = nullptr);

Q_SIGNALS:
    // The route to go to: always kHomeRoute.
    void navigate(const QString& route);
};

}  // namespace tovix
