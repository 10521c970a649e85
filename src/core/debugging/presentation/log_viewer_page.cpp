#include "core/debugging/presentation/log_viewer_page.h"

#include "core/services/logging/log.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

QVariant LogEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const ConsoleLogEntry& e = entries_.at(index.row());
    if (role == Qt::DisplayRole) {
        return e.time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" [") + ApplicationLog::levelName(e.level) + QStringLiteral("] ") + e.text;
    }
    if (role == Qt::ForegroundRole) {
        switch (e.level) {
        case LogLevel::error: return QColor(0xFF, 0x6B, 0x6B);
        case LogLevel::warning: return QColor(0xF2, 0xC9, 0x4C);
        case LogLevel::debug: return QColor(0x9A, 0xA0, 0xA6);
        case LogLevel::info: return QColor(0xE8, 0xEA, 0xED);
        }
    }
    if (role == Qt::UserRole) return int(e.level);
    return {};
}

void LogEntriesModel::setEntries(QList<ConsoleLogEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

LogViewerPage::LogViewerPage(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("logViewerPage"));
    if (!source_) source_ = [] { return Log::history(); };
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1E, 0x1F, 0x22));
    p.setColor(QPalette::WindowText, QColor(0xE8, 0xEA, 0xED));
    setPalette(p);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("TOVIX logs"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #E8EAED;"));
    top->addWidget(title, 1);
    level_ = new QComboBox(this);
    level_->setObjectName(QStringLiteral("logLevel"));
    level_->addItems({QStringLiteral("All levels"), QStringLiteral("Info and above"), QStringLiteral("Warnings and errors"), QStringLiteral("Errors")});
    top->addWidget(level_);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("logFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setFixedWidth(240);
    top->addWidget(filter_);
    auto* refresh = new QToolButton(this);
    refresh->setText(QStringLiteral("\u21BB"));
    refresh->setToolTip(QStringLiteral("Reload"));
    top->addWidget(refresh);
    column->addLayout(top);
    model_ = new LogEntriesModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("logEntries"));
    list_->setModel(model_);
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: #121316; font-family: monospace; font-size: 12px; border: none; }"));
    column->addWidget(list_, 1);
    connect(refresh, &QToolButton::clicked, this, &LogViewerPage::reload);
    connect(filter_, &QLineEdit::textChanged, this, &LogViewerPage::reload);
    connect(level_, &QComboBox::currentIndexChanged, this, &LogViewerPage::reload);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &LogViewerPage::reload);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, filter_, [this] { filter_->setFocus(); });
    reload();
}

void LogViewerPage::reload() {
    const int minimum = level_->currentIndex();  // 0 debug, 1 info, 2 warning, 3 error
    const QString needle = filter_->text().trimmed();
    QList<ConsoleLogEntry> shown;
    for (const ConsoleLogEntry& e : source_()) {
        if (int(e.level) < minimum) continue;
        if (!needle.isEmpty() && !e.text.contains(needle, Qt::CaseInsensitive)) continue;
        shown.append(e);
    }
    model_->setEntries(std::move(shown));
    list_->scrollToBottom();
}

}  // namespace tovix
