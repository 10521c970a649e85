#pragma once

// The type-ahead field under every search-and-select field, the customer search and the date
// input: a text field that drops a suggestions card 12 below itself. It asks its owner for
// entries when it opens holding none and 300 ms after the last change of the text; the entries
// it holds stay on show until newer ones arrive. Entries are opaque values of the owner.

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>

class QFrame;
class QGraphicsEffect;
class QGraphicsProxyWidget;
class QListWidget;
class QStackedWidget;
class QScrollBar;

namespace tovix {

class CustomTextField;

class SearchFieldWithOverlay : public QWidget {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QVariantList>(QString text)>;
    using RowBuilder = std::function<QWidget*(const QVariant& entry)>;

    static constexpr int kTypingDelayMs = 300;
    static constexpr int kGap = 12;
    // Room kept between the card and the window's bottom edge.
    static constexpr int kEdge = 8;
    static constexpr int kRadius = 16;

    // The part lays `field` out and owns it.
    explicit SearchFieldWithOverlay(CustomTextField* field, QWidget* parent = nullptr);
    ~SearchFieldWithOverlay() override;

    CustomTextField* field() const { return field_; }
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }
    void setRowBuilder(RowBuilder builder) { buildRow_ = std::move(builder); }
    void setMaxListHeight(int h) { maxHeight_ = h; }
    // The card's height around contents of that height: with its padding, up to the maximum.
    int cardHeightFor(int content) const { return std::min(maxHeight_, content + 16); }
    void setCloseOnFocusLoss(bool v) { closeOnFocusLoss_ = v; }
    // Also close on a press outside the field and the card.
    void setCloseOnTapOutside(bool v) { closeOnTapOutside_ = v; }
    // Shown when the result is empty; nothing when unset. The part takes ownership.
    void setEmptyView(QWidget* view);
    // Shown while a request runs; a plain spinner when unset. The part takes ownership.
    void setLoadingView(QWidget* view);

    // The owner's controller.
    void open();
    void close(bool keepFocus = false);
    bool isOpen() const;
    void setEntries(QVariantList entries);
    // Drops the entries held: asked again at once when open, else at the next opening.
    void refresh();
    const QVariantList& entries() const { return entries_; }
    bool isLoading() const { return loading_; }

    QFrame* card() const;
    // The card is a window of its own over the dialog the field is in: longer than that dialog.
    bool cardHasOwnWindow() const { return ownWindow_; }
    QListWidget* list() const { return list_; }
    QScrollBar* listScrollBar() const;
    // Whether `w` is the field, the card or inside either.
    bool contains(const QWidget* w) const;

Q_SIGNALS:
    void selected(const QVariant& entry);
    void opened();
    void closedList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void request();
    QCoro::Task<void> runRequest(QString text, int generation);
    void showEntries();
    void place();
    void choose(int row);
    void hostedBy(bool ownWindow);
    void watchWindow();
    QWidget* windowBelow() const;
    bool keysStayInField() const;
    bool lostTheKeys() const;
    void roundByMask();

    CustomTextField* field_ = nullptr;
    // A widget pointer, not a frame's: the filter still sees the card while ~QFrame has run.
    QPointer<QWidget> card_;
    QGraphicsEffect* shadow_ = nullptr;
    QPointer<QGraphicsProxyWidget> cardItem_;  // the card's item in the scaled view's scene
    QPointer<QWidget> watchedWindow_;
    bool ownWindow_ = false;
    bool opened_ = false;  // between open() and close()
    QStackedWidget* stack_ = nullptr;
    QListWidget* list_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* nothing_ = nullptr;
    Fetch fetch_;
    RowBuilder buildRow_;
    QVariantList entries_;
    bool holding_ = false;  // entries were fetched or set and not dropped since
    bool loading_ = false;
    int generation_ = 0;
    int maxHeight_ = 200;
    bool closeOnFocusLoss_ = true;
    bool closeOnTapOutside_ = false;
    QTimer typing_;
};

}  // namespace tovix
