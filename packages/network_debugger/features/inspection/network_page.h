#pragma once

// The traffic viewer: the captured HTTP calls and websocket connections, refreshed at most every
// 250 ms, with a search, transport, method and status filters, a sort, a timing bar per row and
// the details of one record beside the list (or in its place below 850 px). Its fixed texts are
// English. Keys: Ctrl+F search, Up/Down rows (the current row is shown), Escape closes the
// details, Alt+1..4 transport, Ctrl+P pause, Ctrl+R reverse, Ctrl+Shift+Backspace clear.

#include "network_debugger/features/inspection/network_traffic_view.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeView;

namespace tovix::network_debugger {

class NetworkRequestDetails;

// Whether the traffic may be shown.
class NetworkAccessPolicy {
public:
    virtual ~NetworkAccessPolicy() = default;
    virtual bool isGranted() const = 0;
};

class NetworkTrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name,
                  method,
                  status,
                  time,
                  waterfall,
                  columnCount_ };
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columnCount_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setRows(QList<NetworkLogRecord> rows, NetworkTrafficRange range, QString selectedKey);
    const NetworkLogRecord& record(int row) const { return rows_.at(row); }
    const NetworkTrafficRange& range() const { return range_; }
    std::function<QString(const QString&)> translate;

private:
    QList<NetworkLogRecord> rows_;
    NetworkTrafficRange range_;
    QString selectedKey_;
};

class NetworkPage : public QWidget {
    Q_OBJECT
public:
    using Translate = std::function<QString(const QString&)>;
    static constexpr int kRefreshMs = 250;
    static constexpr int kNarrowWidth = 850;

    NetworkPage(NetworkLogService* source, std::shared_ptr<NetworkAccessPolicy> access, Translate translate = {}, QWidget* parent = nullptr);
    ~NetworkPage() override;

    const NetworkTrafficFilter& filter() const { return filter_; }
    bool isPaused() const { return paused_; }
    const QList<NetworkLogRecord>& records() const { return records_; }
    const std::optional<QString>& selectedKey() const { return selectedKey_; }
    double split() const { return split_; }
    NetworkTrafficModel* model() const { return model_; }
    QTreeView* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* methodChoice() const { return method_; }
    QComboBox* statusChoice() const { return status_; }
    QComboBox* sortChoice() const { return sort_; }
    QToolButton* transportChip(const QString& transport) const;
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* reverseButton() const { return reverse_; }
    QLabel* footer() const { return footer_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* unauthorizedLabel() const { return unauthorized_; }
    NetworkRequestDetails* details() const { return details_; }
    bool listShown() const;

    void select(const std::optional<QString>& key);
    void setPaused(bool paused);
    void clear();
    // Moves the divider by dx pixels, keeping the share within 0.35 and 0.65.
    void dragDivider(int dx);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void authorize();
    void scheduleRefresh();
    void refresh();
    void rebuild();
    void placePanels();
    QString t(const char* text) const;

    QPointer<NetworkLogService> source_;
    std::shared_ptr<NetworkAccessPolicy> access_;
    Translate translate_;
    bool authorized_ = false;
    QList<NetworkLogRecord> records_;
    bool paused_ = false;
    NetworkTrafficFilter filter_;
    std::optional<QString> selectedKey_;
    double split_ = 0.45;
    QTimer* refreshTimer_ = nullptr;
    QMetaObject::Connection sourceConnection_;

    NetworkTrafficModel* model_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* listPanel_ = nullptr;
    QWidget* divider_ = nullptr;
    QTreeView* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* sort_ = nullptr;
    QToolButton* reverse_ = nullptr;
    QToolButton* pause_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* pausedLabel_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* unauthorized_ = nullptr;
    NetworkRequestDetails* details_ = nullptr;
    bool syncingSelection_ = false;
};

}  // namespace tovix::network_debugger
