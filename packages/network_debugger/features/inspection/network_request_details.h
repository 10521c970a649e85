#pragma once

// The details of one captured record beside the traffic list: general data and headers, the
// request and response bodies as text or as a JSON tree, websocket messages and timing, and a
// copy of a body. Keys: Ctrl+Tab / Ctrl+Shift+Tab between the tabs, Ctrl+Shift+C copies the
// shown body.

#include "network_debugger/features/capture/data/network_log_service.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

namespace tovix::network_debugger {

class NetworkRequestDetails : public QWidget {
    Q_OBJECT
public:
    using Translate = std::function<QString(const QString&)>;
    NetworkRequestDetails(NetworkLogRecord record, std::function<void()> close, Translate translate, QWidget* parent = nullptr);

    const NetworkLogRecord& record() const { return record_; }
    void setRecord(NetworkLogRecord record);
    QTabWidget* tabs() const { return tabs_; }
    QStringList tabNames() const;
    // The page of a tab as plain text: its lines, or the JSON tree's visible rows.
    QString pageText(const QString& tab) const;
    // Copies the body of the "Payload", "Preview" or "Response" tab.
    void copyBody(const QString& tab);

    // The body shown for a capture key: the decoded value, or the text when it is not JSON.
    static Json bodyValue(const Json& record, const char* key);
    // A text as it is, any other value as two-space indented JSON ("null" when absent).
    static QString textOf(const Json& value);
    // The tree of a JSON value: objects and arrays as branches titled with their count.
    static void fillTree(QStandardItemModel* model, const Json& value);

private:
    void build();
    QString t(const char* text) const;

    NetworkLogRecord record_;
    std::function<void()> close_;
    Translate translate_;
    QLabel* heading_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

}  // namespace tovix::network_debugger
