#pragma once

// The application log as the console holds it in memory: every entry with its time, level and
// text, newest last, in dark colours, with a level filter. Keys: F5 reads the log again,
// Ctrl+F filters, Escape closes the page.

#include "core/services/logging/application_log.h"

#include <QAbstractListModel>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;

namespace tovix {

class LogEntriesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    void setEntries(QList<ConsoleLogEntry> entries);

private:
    QList<ConsoleLogEntry> entries_;
};

class LogViewerPage : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<QList<ConsoleLogEntry>()>;
    // `source` defaults to the application log's history.
    explicit LogViewerPage(Source source = {}, QWidget* parent = nullptr);

    LogEntriesModel* model() const { return model_; }
    QListView* list() const { return list_; }
    QLineEdit* filterField() const { return filter_; }
    void reload();

private:
    Source source_;
    LogEntriesModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QComboBox* level_ = nullptr;
};

}  // namespace tovix
