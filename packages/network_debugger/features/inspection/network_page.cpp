/*
 * Shows captured requests in a filtered list with a details panel beside it. records_ is the
 * page's own copy of the source's list: a change in the source starts a timer, refresh takes a new
 * copy unless the page is paused, and rebuild derives the rows, the details panel and the footer
 * from records_, filter_ and selectedKey_. The filter controls, setPaused, clear and select change
 * this state and then call rebuild, while placePanels settles which panels are visible and how
 * wide. Until authorize has succeeded, a notice stands in place of the list.
 */
#include "network_debugger/features/inspection/network_page.h"

#include "network_debugger/features/file_recording/file_log_worker.h"
#include "network_debugger/features/inspection/network_request_details.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tovix::network_debugger {

namespace {

constexpr int kTrafficRowHeight = 40;
const QColor kTrafficPrimary{0x1F, 0x78, 0xFF};

// Name over URL in the first column, the waterfall bar in the last; the rest as plain text.
class TrafficRowDelegate : public QStyledItemDelegate {
public:
    explicit TrafficRowDelegate(NetworkTrafficModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The fixed height is what lets the list use uniform row heights; 40 pixels hold the name
        // at 3 to 21 and the URL at 21 to 37.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kTrafficRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Json& record = *model_->record(index.row());
        // The painter is shared with the cells painted after this one, so font, pen and
        // antialiasing are put back by the restore at the end.
        p->save();
        // The highlight comes from the model's selected key, since the view itself runs without a
        // selection.
        const bool selected = index.data(Qt::UserRole + 1).toBool();
        const QColor background = selected ? QColor(0xD6, 0xE4, 0xFF) : (index.row() % 2 ? QColor(0xF4, 0xF5, 0xF7) : QColor(Qt::white));
        p->fillRect(option.rect, background);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(kTrafficPrimary, 1, Qt::DotLine));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        const QRect r = option.rect.adjusted(8, 0, -8, 0);
        QFont f = option.font;
        f.setPixelSize(13);
        p->setFont(f);
        switch (index.column()) {
        case NetworkTrafficModel::name: {
            const QFontMetrics fm(f);
            p->setPen(QColor(0x22, 0x22, 0x22));
            p->drawText(QRect(r.left(), r.top() + 3, r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(traffic::rowName(record), Qt::ElideRight, r.width()));
            QFont small = f;
            small.setPixelSize(11);
            p->setFont(small);
            p->setPen(QColor(0x71, 0x71, 0x7A));
            p->drawText(QRect(r.left(), r.top() + 21, r.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(small).elidedText(traffic::valueText(record, "url") == QLatin1String("null") ? QString()
                                                                                                                  : traffic::valueText(record, "url"),
                                                       Qt::ElideRight, r.width()));
            break;
        }
        case NetworkTrafficModel::waterfall: {
            // The 70 passed here plus 4 pixels on either side equals the 78 the page gives this
            // column.
            const auto [left, width] = traffic::waterfallBar(record, model_->range(), 70.0);
            const QRectF bar(option.rect.left() + 4 + left, option.rect.center().y() - 3, width, 6);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(kTrafficPrimary);
            p->drawRoundedRect(bar, 2, 2);
            break;
        }
        default: {
            const bool failedStatus = index.column() == NetworkTrafficModel::status && traffic::rowFailed(record);
            p->setPen(failedStatus ? QColor(0xEB, 0x57, 0x57) : QColor(0x22, 0x22, 0x22));
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        }
        }
        p->restore();
    }

private:
    NetworkTrafficModel* model_;
};

// The 8-wide drag handle between list and details.
class TrafficDivider : public QWidget {
public:
    // Takes the page, not the parent it ends up with: the page's constructor moves the divider
    // into content_, while page_ keeps receiving the drags.
    explicit TrafficDivider(NetworkPage* page) : QWidget(page), page_(page) {
        setFixedWidth(8);
        setCursor(Qt::SplitHCursor);
        setObjectName(QStringLiteral("networkDivider"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(3, 0, 2, height()), QColor(0xE0, 0xE0, 0xE0));
    }
    // Screen coordinates are used because the divider moves along with the drag, which would shift
    // positions measured inside it.
    void mousePressEvent(QMouseEvent* e) override { lastX_ = e->globalPosition().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = e->globalPosition().toPoint().x();
        // Hands over the step since the last event, not the distance from the press, as
        // dragDivider adds it to the current split.
        page_->dragDivider(x - lastX_);
        lastX_ = x;
    }

private:
    NetworkPage* page_;
    int lastX_ = 0;
};

QToolButton* trafficToolButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setMinimumSize(32, 32);
    return b;
}

}  // namespace

// UserRole gives the row's key and UserRole + 1 whether that key is the selected one; the page's
// click handling and the delegate depend on these two. The waterfall column has no text, because
// the delegate paints it.
QVariant NetworkTrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Json& record = *rows_.at(index.row());
    if (role == Qt::UserRole) return traffic::rowKey(record);
    if (role == Qt::UserRole + 1) return traffic::rowKey(record) == selectedKey_;
    if (role == Qt::ToolTipRole && index.column() == name) return traffic::valueText(record, "url");
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case name: return traffic::rowName(record);
    case method: return traffic::rowMethod(record);
    case status: return traffic::rowStatus(record);
    case time: return traffic::rowTime(record);
    default: return {};
    }
}

QVariant NetworkTrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* names[] = {"Name / URL", "Method", "Status", "Time", "Waterfall"};
    const QString text = QString::fromLatin1(names[section]);
    return translate ? translate(text) : text;
}

// A reset makes the view lose its current row, so it is kept for real changes. The range is
// compared as well, because the waterfall bars are drawn from it.
void NetworkTrafficModel::setRows(QList<NetworkLogRecord> rows, NetworkTrafficRange range, QString selectedKey) {
    // Same rows in the same order: only the look changes.
    if (rows == rows_ && range == range_) {
        if (selectedKey != selectedKey_) {
            selectedKey_ = std::move(selectedKey);
            // Covers all rows, which repaints both the old and the new selected one.
            if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount_ - 1));
        }
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    range_ = range;
    selectedKey_ = std::move(selectedKey);
    endResetModel();
}

NetworkPage::NetworkPage(NetworkLogService* source, std::shared_ptr<NetworkAccessPolicy> access, Translate translate, QWidget* parent)
    : QWidget(parent), source_(source), access_(std::move(access)), translate_(std::move(translate)) {
    setObjectName(QStringLiteral("networkPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(t("Network"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    titleRow->addWidget(title, 1);
    pause_ = trafficToolButton(QStringLiteral("\u2016"), t("Pause live updates"), this);
    pause_->setObjectName(QStringLiteral("networkPause"));
    clear_ = trafficToolButton(QStringLiteral("\u232B"), t("Clear request list"), this);
    clear_->setObjectName(QStringLiteral("networkClear"));
    titleRow->addWidget(pause_);
    titleRow->addWidget(clear_);
    column->addLayout(titleRow);

    auto* controlsScroll = new QScrollArea(this);
    controlsScroll->setFrameShape(QFrame::NoFrame);
    controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controlsScroll->setWidgetResizable(true);
    controlsScroll->setFixedHeight(48);
    auto* controls = new QWidget;
    auto* bar = new QHBoxLayout(controls);
    bar->setContentsMargins(0, 4, 0, 4);
    bar->setSpacing(12);
    search_ = new QLineEdit(controls);
    search_->setObjectName(QStringLiteral("networkSearch"));
    search_->setFixedWidth(280);
    search_->setPlaceholderText(t("Filter URL, method, status\u2026"));
    search_->addAction(AppIcons::search(QColor(0x9E, 0x9E, 0x9E), 16).icon(), QLineEdit::LeadingPosition);
    bar->addWidget(search_);
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    for (const QString& transport : traffic::kTransports) {
        auto* chip = new QToolButton(controls);
        chip->setObjectName(QStringLiteral("networkChip") + transport);
        chip->setText(transport);
        chip->setCheckable(true);
        chip->setChecked(transport == filter_.transport);
        chip->setStyleSheet(QStringLiteral("QToolButton { padding: 4px 10px; border: 1px solid #D0D0D0; border-radius: 12px; }"
                                           "QToolButton:checked { background: #D6E4FF; border-color: #1F78FF; }"));
        chips_->addButton(chip);
        bar->addWidget(chip);
        connect(chip, &QToolButton::clicked, this, [this, transport] {
            filter_.transport = transport;
            rebuild();
        });
    }
    const auto combo = [&](const QStringList& items, const char* name) {
        auto* c = new QComboBox(controls);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        bar->addWidget(c);
        return c;
    };
    method_ = combo(traffic::kMethods, "networkMethod");
    status_ = combo(traffic::kStatuses, "networkStatus");
    sort_ = combo(traffic::kSortKeys, "networkSort");
    reverse_ = trafficToolButton(QStringLiteral("\u2191\u2193"), t("Reverse sort"), controls);
    reverse_->setObjectName(QStringLiteral("networkReverse"));
    reverse_->setCheckable(true);
    bar->addWidget(reverse_);
    pausedLabel_ = new QLabel(t("Updates paused"), controls);
    pausedLabel_->setStyleSheet(QStringLiteral("color: #EB5757;"));
    pausedLabel_->hide();
    bar->addWidget(pausedLabel_);
    bar->addStretch();
    controlsScroll->setWidget(controls);
    column->addWidget(controlsScroll);

    content_ = new QWidget(this);
    auto* panels = new QHBoxLayout(content_);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    listPanel_ = new QWidget(content_);
    auto* listColumn = new QVBoxLayout(listPanel_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    model_ = new NetworkTrafficModel(this);
    model_->translate = translate_;
    list_ = new QTreeView(listPanel_);
    list_->setObjectName(QStringLiteral("networkList"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setItemsExpandable(false);
    list_->setAllColumnsShowFocus(true);
    // Selection is kept as a key in selectedKey_; the view only tracks the current row for the
    // keyboard.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setModel(model_);
    list_->setItemDelegate(new TrafficRowDelegate(model_, list_));
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(NetworkTrafficModel::name, QHeaderView::Stretch);
    // The fixed columns take 64 + 72 + 80 + 78 = 294 pixels and the name column stretches over the
    // rest, so its 0 is not used.
    const int widths[] = {0, 64, 72, 80, 78};
    for (int c = NetworkTrafficModel::method; c < NetworkTrafficModel::columnCount_; ++c) {
        list_->header()->setSectionResizeMode(c, QHeaderView::Fixed);
        list_->header()->resizeSection(c, widths[c]);
    }
    list_->header()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #E8EAF0; padding: 4px 8px; border: none; }"));
    listColumn->addWidget(list_, 1);
    empty_ = new QLabel(listPanel_);
    empty_->setObjectName(QStringLiteral("networkEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #71717A;"));
    listColumn->addWidget(empty_, 1);
    panels->addWidget(listPanel_, 100);
    divider_ = new TrafficDivider(this);
    divider_->setParent(content_);
    panels->addWidget(divider_);
    column->addWidget(content_, 1);

    unauthorized_ = new QLabel(t("Network inspection is not authorized."), this);
    unauthorized_->setAlignment(Qt::AlignCenter);
    column->addWidget(unauthorized_, 1);

    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("networkFooter"));
    footer_->setStyleSheet(QStringLiteral("font-size: 11px; color: #71717A;"));
    column->addWidget(footer_);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &NetworkPage::refresh);

    // Connected only after the combo boxes are filled: adding the first item changes the current
    // text, which would call rebuild while the list did not exist yet. The starting values of
    // filter_ therefore hold until the user picks something.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_.query = text;
        rebuild();
    });
    connect(method_, &QComboBox::currentTextChanged, this, [this](const QString& v) {
        filter_.method = v;
        rebuild();
    });
    connect(status_, &QComboBox::currentTextChanged, this, [this](const QString& v) {
        filter_.status = v;
        rebuild();
    });
    connect(sort_, &QComboBox::currentTextChanged, this, [this](const QString& v) {
        filter_.sortKey = v;
        rebuild();
    });
    connect(reverse_, &QToolButton::clicked, this, [this] {
        filter_.reverse = !filter_.reverse;
        rebuild();
    });
    connect(pause_, &QToolButton::clicked, this, [this] { setPaused(!paused_); });
    connect(clear_, &QToolButton::clicked, this, &NetworkPage::clear);
    // Needed besides currentChanged: after the details are closed the row is still current, so
    // clicking it again changes no current row and only this signal arrives.
    connect(list_, &QTreeView::clicked, this, [this](const QModelIndex& index) { select(index.data(Qt::UserRole).toString()); });
    // Lets the arrow keys open a row. It must come after setModel, which creates the selection
    // model; syncingSelection_ holds back the changes rebuild makes itself.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!syncingSelection_ && index.isValid()) select(index.data(Qt::UserRole).toString());
    });

    const auto key = [this](const QKeySequence& seq, std::function<void()> fn) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
        return s;
    };
    // Escape closes the details first; with none open it reaches the window that shows the
    // page, which closes (a disabled shortcut would still take the key: it loses its key instead).
    QShortcut* escape = key(QKeySequence(), [this] { select(std::nullopt); });
    // rebuild finds the shortcut by this name to give it or take away its key.
    escape->setObjectName(QStringLiteral("networkPageEscape"));
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { search_->setFocus(); search_->selectAll(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { setPaused(!paused_); });
    // Clicks the button rather than flipping filter_, so that the checked look stays in step.
    key(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { reverse_->click(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), [this] { clear(); });
    for (int i = 0; i < traffic::kTransports.size(); ++i) {
        // Alt+1 clicks the first transport, Alt+2 the second; each has a chip, because the chips
        // were built from the same list.
        key(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)), [this, i] { transportChip(traffic::kTransports[i])->click(); });
    }
    // Down from the search field goes to the rows.
    auto* toRows = new QShortcut(QKeySequence(Qt::Key_Down), search_);
    toRows->setContext(Qt::WidgetShortcut);
    connect(toRows, &QShortcut::activated, this, [this] {
        if (model_->rowCount() == 0) return;
        list_->setFocus();
        // Making row 0 current also opens its details through currentChanged, unless it was
        // current already.
        list_->setCurrentIndex(model_->index(0, 0));
    });

    authorize();
    rebuild();
}

// Cut here while the members that scheduleRefresh uses still exist; QObject would do it only after
// they are gone.
NetworkPage::~NetworkPage() { disconnect(sourceConnection_); }

QString NetworkPage::t(const char* text) const {
    const QString s = QString::fromUtf8(text);
    return translate_ ? translate_(s) : s;
}

// Compares the text, which is the untranslated transport name. The cast holds because the group
// receives nothing but tool buttons.
QToolButton* NetworkPage::transportChip(const QString& transport) const {
    for (auto* b : chips_->buttons()) {
        if (b->text() == transport) return static_cast<QToolButton*>(b);
    }
    return nullptr;
}

// Asks relative to the page, so the answer is right even while the page itself is not on screen.
bool NetworkPage::listShown() const { return listPanel_->isVisibleTo(this); }

// Takes effect once: later calls return at once, so the source is connected a single time. A
// missing access policy counts as not granted. It does not rebuild, so the caller has to do that
// to show the records.
void NetworkPage::authorize() {
    if (authorized_ || !access_ || !access_->isGranted()) return;
    if (source_) {
        records_ = source_->requests();
        sourceConnection_ = connect(source_.data(), &NetworkLogService::changed, this, &NetworkPage::scheduleRefresh);
    }
    authorized_ = true;
}

// A running timer is not restarted. Under a steady stream of changes the list still updates once
// per interval, instead of waiting for a quiet moment.
void NetworkPage::scheduleRefresh() {
    if (!refreshTimer_->isActive()) refreshTimer_->start();
}

// While paused the change is dropped, not kept; setPaused takes a new copy on resuming.
void NetworkPage::refresh() {
    if (!authorized_ || paused_ || !source_) return;
    records_ = source_->requests();
    rebuild();
}

// Pausing freezes only the copy: filtering, sorting and selecting still work on it. Resuming
// copies the list right away, to catch up on the changes refresh skipped.
void NetworkPage::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    pause_->setText(paused_ ? QStringLiteral("\u25B6") : QStringLiteral("\u2016"));
    pause_->setToolTip(paused_ ? t("Resume live updates") : t("Pause live updates"));
    pausedLabel_->setVisible(paused_);
    if (!paused_ && source_ && authorized_) records_ = source_->requests();
    rebuild();
}

// Empties the copy as well, so the list goes blank at once, even when paused and refresh would do
// nothing.
void NetworkPage::clear() {
    if (source_) source_->clearRequests();
    records_.clear();
    selectedKey_.reset();
    rebuild();
}

// A null key closes the details. The early return also absorbs the second of the two signals one
// mouse click can send.
void NetworkPage::select(const std::optional<QString>& key) {
    if (selectedKey_ == key) return;
    selectedKey_ = key;
    rebuild();
}

// split_ is the list's share of the width. From 0.5, a drag of 80 pixels in an 800-pixel area
// gives 0.6; the clamp keeps either share at 0.35 or more. The lower bound of 1 avoids dividing by
// a zero width.
void NetworkPage::dragDivider(int dx) {
    const int available = std::max(1, content_->width());
    split_ = std::clamp(split_ + double(dx) / available, 0.35, 0.65);
    placePanels();
}

void NetworkPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanels();
}

void NetworkPage::rebuild() {
    unauthorized_->setVisible(!authorized_);
    content_->setVisible(authorized_);
    if (!authorized_) return;
    // The range covers all records, not just the visible ones, so it stays the same when only the
    // filter changes.
    const NetworkTrafficRange range = traffic::rangeOf(records_);
    QList<NetworkLogRecord> rows = traffic::visibleRows(records_, filter_);
    // Remembered before setRows, because a model reset loses the current row. It is found again by
    // key, as its position may have changed; if the filter removed it, no row is current.
    const QString currentKey = list_->currentIndex().isValid() ? list_->currentIndex().data(Qt::UserRole).toString() : QString();
    // Without this flag, restoring the current row below would count as picking it and could
    // reopen details just closed with Escape.
    syncingSelection_ = true;
    model_->setRows(rows, range, selectedKey_.value_or(QString()));
    if (!currentKey.isEmpty()) {
        for (int r = 0; r < model_->rowCount(); ++r) {
            if (traffic::rowKey(*model_->record(r)) == currentKey) {
                list_->setCurrentIndex(model_->index(r, 0));
                break;
            }
        }
    }
    syncingSelection_ = false;

    // Searched in records_ rather than in the filtered rows, so the details stay open when the
    // filter hides their row.
    NetworkLogRecord selected;
    if (selectedKey_) {
        for (const auto& r : records_) {
            if (traffic::rowKey(*r) == *selectedKey_) {
                selected = r;
                break;
            }
        }
    }
    // A record that left the copy (cleared or evicted) closes its panel.
    if (!selected) selectedKey_.reset();
    if (auto* escape = findChild<QShortcut*>(QStringLiteral("networkPageEscape"), Qt::FindDirectChildrenOnly)) {
        escape->setKey(selectedKey_ ? QKeySequence(Qt::Key_Escape) : QKeySequence());
    }
    if (details_ && (!selected || details_->record() != selected)) {
        // The same key with a different record means the open request was updated: the panel is
        // kept and only gets the new record. Otherwise the panel is closed.
        const bool sameKey = selected && traffic::rowKey(*details_->record()) == *selectedKey_;
        if (!sameKey) {
            details_->hide();
            // Deferred because the panel's own close callback leads here through select, so its
            // code may still be running; hiding it first takes it off the screen at once.
            details_->deleteLater();
            details_ = nullptr;
        } else {
            details_->setRecord(selected);
        }
    }
    if (selected && !details_) {
        QPointer<NetworkPage> self(this);
        details_ = new NetworkRequestDetails(
            selected, [self] {
                if (self) self->select(std::nullopt);
            },
            translate_, content_);
        static_cast<QHBoxLayout*>(content_->layout())->addWidget(details_, 100);
    }
    const bool empty = model_->rowCount() == 0;
    list_->setVisible(!empty);
    empty_->setVisible(empty);
    empty_->setText(records_.isEmpty() ? t("Requests will appear here as you use the app.") : t("No matching requests."));
    placePanels();

    QString file = QStringLiteral("null");
    qint64 fileDropped = 0;
    if (source_ && source_->worker()) {
        file = source_->worker()->status();
        fileDropped = source_->worker()->droppedEvents();
    }
    // Dropped adds the records lost on the way to the file and those the source dropped itself: 3
    // and 2 show as 5.
    footer_->setText(QStringLiteral("%1 / %2 requests \u00B7 Evicted: %3 \u00B7 Filtered: %4 \u00B7 File logger: %5 \u00B7 Dropped: %6")
                         .arg(model_->rowCount())
                         .arg(records_.size())
                         .arg(source_ ? source_->evictedCount() : 0)
                         .arg(source_ ? source_->filteredCount() : 0)
                         .arg(file)
                         .arg(fileDropped + (source_ ? source_->droppedCount() : 0)));
}

// With details open on a narrow page, they replace the list and the divider goes; on a wide one a
// split_ of 0.6 gives stretch 60 to the list and 40 to the details. With none open the list takes
// it all.
void NetworkPage::placePanels() {
    if (!content_) return;
    auto* layout = static_cast<QHBoxLayout*>(content_->layout());
    const bool open = details_ != nullptr;
    const bool narrow = width() < kNarrowWidth;
    listPanel_->setVisible(!(open && narrow));
    divider_->setVisible(open && !narrow);
    if (details_) details_->setVisible(true);
    layout->setStretchFactor(listPanel_, open ? int(std::lround(split_ * 100)) : 100);
    if (details_) layout->setStretchFactor(details_, int(std::lround((1 - split_) * 100)));
}

}  // namespace tovix::network_debugger
