#include "network_debugger/features/inspection/network_request_details.h"

#include "network_debugger/features/inspection/network_traffic_view.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tovix::network_debugger {

namespace {

const Json* detailsMember(const Json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json* captureValue(const Json& record, const char* key) {
    const Json* capture = detailsMember(record, key);
    return capture ? detailsMember(*capture, "value") : nullptr;
}

bool captureTruncated(const Json& record, const char* key) {
    const Json* capture = detailsMember(record, key);
    const Json* t = capture ? detailsMember(*capture, "truncated") : nullptr;
    return t && t->is_boolean() && t->get<bool>();
}

QString detailsText(const Json& record, const char* key) { return traffic::valueText(record, key); }

QLabel* sectionTitle(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; margin-top: 8px;"));
    return l;
}

QLabel* monoText(const QString& text, int px) {
    auto* l = new QLabel(text);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-family: monospace; font-size: %1px;").arg(px));
    return l;
}

// A titled list of "key: value" lines.
void addSection(QVBoxLayout* column, const QString& title, const QList<std::pair<QString, QString>>& fields) {
    column->addWidget(sectionTitle(title));
    QStringList lines;
    for (const auto& [k, v] : fields) lines << k + QStringLiteral(": ") + v;
    column->addWidget(monoText(lines.isEmpty() ? QStringLiteral("(empty)") : lines.join(QLatin1Char('\n')), 12));
}

QList<std::pair<QString, QString>> headerFields(const Json& record, const char* key) {
    QList<std::pair<QString, QString>> out;
    const Json* value = captureValue(record, key);
    if (value && value->is_object()) {
        for (auto it = value->begin(); it != value->end(); ++it) {
            out.append({QString::fromStdString(it.key()), NetworkRequestDetails::textOf(it.value())});
        }
    }
    return out;
}

QWidget* scrollPage(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QString treeText(const QStandardItemModel* model, const QTreeView* view, const QModelIndex& parent, int depth) {
    QString out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        out += QString(depth * 2, QLatin1Char(' ')) + index.data().toString() + QLatin1Char('\n');
        if (view->isExpanded(index)) out += treeText(model, view, index, depth + 1);
    }
    return out;
}

}  // namespace

Json NetworkRequestDetails::bodyValue(const Json& record, const char* key) {
    const Json* value = captureValue(record, key);
    if (!value) return Json();
    if (value->is_string()) {
        try {
            return Json::parse(value->get<std::string>());
        } catch (const Json::parse_error&) {
            return *value;
        }
    }
    return *value;
}

QString NetworkRequestDetails::textOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(2));
}

void NetworkRequestDetails::fillTree(QStandardItemModel* model, const Json& value) {
    model->clear();
    const std::function<void(QStandardItem*, const QString&, const Json&)> add = [&add](QStandardItem* parent, const QString& label,
                                                                                        const Json& v) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        if (v.is_object() || v.is_array()) {
            item->setText(label + (v.is_array() ? QStringLiteral(" [%1]") : QStringLiteral(" {%1}")).arg(v.size()));
            int i = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++i) {
                add(item, v.is_array() ? QString::number(i) : QString::fromStdString(it.key()), *it);
            }
        } else {
            item->setText(label + QStringLiteral(": ") + QString::fromStdString(v.dump()));
        }
        parent->appendRow(item);
    };
    add(model->invisibleRootItem(), QStringLiteral("root"), value);
}

NetworkRequestDetails::NetworkRequestDetails(NetworkLogRecord record, std::function<void()> close, Translate translate, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), close_(std::move(close)), translate_(std::move(translate)) {
    setObjectName(QStringLiteral("networkRequestDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 0, 0);
    auto* header = new QHBoxLayout;
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("networkDetailsClose"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(t("Close details"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (close_) close_();
    });
    header->addWidget(closeButton);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("networkDetailsHeading"));
    heading_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    header->addWidget(heading_, 1);
    column->addLayout(header);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("networkDetailsTabs"));
    tabs_->setDocumentMode(true);
    tabs_->setUsesScrollButtons(true);
    column->addWidget(tabs_, 1);
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count()); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this,
            [this] { tabs_->setCurrentIndex((tabs_->currentIndex() + tabs_->count() - 1) % tabs_->count()); });
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, [this] { copyBody(tabs_->tabText(tabs_->currentIndex())); });
    build();
}

QString NetworkRequestDetails::t(const char* text) const {
    const QString s = QString::fromUtf8(text);
    return translate_ ? translate_(s) : s;
}

void NetworkRequestDetails::setRecord(NetworkLogRecord record) {
    if (record == record_) return;
    const int tab = tabs_->currentIndex();
    record_ = std::move(record);
    build();
    tabs_->setCurrentIndex(std::max(0, tab));
}

QStringList NetworkRequestDetails::tabNames() const {
    QStringList out;
    for (int i = 0; i < tabs_->count(); ++i) out << tabs_->tabText(i);
    return out;
}

void NetworkRequestDetails::build() {
    const Json& r = *record_;
    const bool socket = traffic::isWebSocket(r);
    const QString method = detailsMember(r, "method") ? detailsText(r, "method") : QStringLiteral("WS");
    heading_->setText(QFontMetrics(heading_->font()).elidedText(method + QLatin1Char(' ') + detailsText(r, "url"), Qt::ElideRight, 600));
    heading_->setToolTip(detailsText(r, "url"));
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        page->deleteLater();
    }
    const char* requestKey = socket ? "body" : "requestBody";
    const char* responseKey = socket ? "body" : "responseBody";

    if (socket) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        const auto count = [&r](const char* key) { return detailsMember(r, key) ? detailsText(r, key) : QStringLiteral("0"); };
        auto* counts = new QLabel(QStringLiteral("Sent: %1 \u00B7 Received: %2 \u00B7 Evicted: %3")
                                      .arg(count("sentCount"), count("receivedCount"), count("evictedMessages")));
        counts->setObjectName(QStringLiteral("networkMessageCounts"));
        column->addWidget(counts);
        auto* model = new QStandardItemModel(page);
        const Json* messages = detailsMember(r, "messages");
        if (messages && messages->is_array()) {
            for (const Json& m : *messages) {
                auto* item = new QStandardItem(detailsText(m, "sequence") + QStringLiteral(" \u00B7 ") + detailsText(m, "event") +
                                               QStringLiteral(" \u00B7 ") + detailsText(m, "startedAt"));
                item->setEditable(false);
                item->setData(detailsText(m, "eventId"), Qt::UserRole);
                const Json* body = captureValue(m, "body");
                auto* child = new QStandardItem(body ? textOf(*body) : QStringLiteral("null"));
                child->setEditable(false);
                child->setFont(QFont(QStringLiteral("monospace")));
                item->appendRow(child);
                model->appendRow(item);
            }
        }
        auto* view = new QTreeView;
        view->setObjectName(QStringLiteral("networkMessages"));
        view->setHeaderHidden(true);
        view->setUniformRowHeights(false);
        view->setModel(model);
        column->addWidget(view, 1);
        tabs_->addTab(page, t("Messages"));
    }

    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        QString status;
        if (detailsMember(r, "status")) {
            status = detailsText(r, "status");
        } else if (!detailsMember(r, "finishedAt")) {
            status = QStringLiteral("Pending");
        } else {
            status = traffic::rowFailed(r) ? QStringLiteral("Failed") : QStringLiteral("Complete");
        }
        QList<std::pair<QString, QString>> general{{QStringLiteral("Request URL"), detailsText(r, "url")},
                                                   {QStringLiteral("Request method"), detailsMember(r, "method") ? detailsText(r, "method") : QStringLiteral("WebSocket")},
                                                   {QStringLiteral("Status"), status},
                                                   {QStringLiteral("Request ID"), detailsText(r, "requestId")}};
        if (!socket) general.append({QStringLiteral("Attempt"), detailsText(r, "attempt")});
        if (socket) {
            general.append({QStringLiteral("Event"), detailsText(r, "event")});
            general.append({QStringLiteral("Connection ID"), detailsText(r, "connectionId")});
        }
        if (detailsMember(r, "closeCode")) general.append({QStringLiteral("Close code"), detailsText(r, "closeCode")});
        if (detailsMember(r, "error")) general.append({QStringLiteral("Error"), detailsText(r, "error")});
        addSection(column, QStringLiteral("General"), general);
        if (!socket) {
            addSection(column, QStringLiteral("Response headers") + (captureTruncated(r, "responseHeaders") ? QStringLiteral(" (truncated)") : QString()),
                       headerFields(r, "responseHeaders"));
            addSection(column, QStringLiteral("Request headers") + (captureTruncated(r, "requestHeaders") ? QStringLiteral(" (truncated)") : QString()),
                       headerFields(r, "requestHeaders"));
        }
        column->addStretch();
        tabs_->addTab(scrollPage(content), t("Headers"));
    }

    const auto bodyPage = [this, &r](const char* key, bool tree, const QString& tab) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        const Json value = bodyValue(r, key);
        const QString text = value.is_null() && !captureValue(r, key) ? QStringLiteral("(empty)") : textOf(value);
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(captureTruncated(r, key) ? QStringLiteral("Truncated preview") : QStringLiteral("Captured body")), 1);
        auto* copy = new QToolButton;
        copy->setText(t("Copy"));
        copy->setIcon(AppIcons::copy().icon());
        copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        copy->setAutoRaise(true);
        connect(copy, &QToolButton::clicked, this, [this, tab] { copyBody(tab); });
        line->addWidget(copy);
        column->addLayout(line);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
        if (tree && (value.is_object() || value.is_array())) {
            auto* model = new QStandardItemModel(content);
            fillTree(model, value);
            auto* view = new QTreeView;
            view->setObjectName(QStringLiteral("networkJsonTree"));
            view->setHeaderHidden(true);
            view->setModel(model);
            view->setFont(QFont(QStringLiteral("monospace")));
            view->expand(model->index(0, 0));
            column->addWidget(view, 1);
        } else {
            auto* body = monoText(text, 13);
            body->setObjectName(QStringLiteral("networkBodyText"));
            column->addWidget(body);
            column->addStretch();
        }
        content->setProperty("bodyText", text);
        return scrollPage(content);
    };
    tabs_->addTab(bodyPage(requestKey, false, t("Payload")), t("Payload"));
    tabs_->addTab(bodyPage(responseKey, true, t("Preview")), t("Preview"));
    tabs_->addTab(bodyPage(responseKey, false, t("Response")), t("Response"));

    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        QList<std::pair<QString, QString>> timing{{QStringLiteral("Started"), detailsText(r, "startedAt")},
                                                  {QStringLiteral("Finished"), detailsMember(r, "finishedAt") ? detailsText(r, "finishedAt") : QStringLiteral("Pending")}};
        if (const auto d = traffic::durationMicros(r)) timing.append({QStringLiteral("Total duration"), traffic::millisText(*d)});
        if (socket) {
            const Json* e = detailsMember(r, "connectionElapsedMicros");
            timing.append({QStringLiteral("Connection elapsed"), traffic::millisText(e && e->is_number() ? e->get<qint64>() : 0)});
        }
        addSection(column, QStringLiteral("Timing"), timing);
        auto* note = new QLabel(QStringLiteral("Timing shows total elapsed time. DNS, connection, and server timing breakdowns are not captured."));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #71717A;"));
        column->addWidget(note);
        column->addStretch();
        tabs_->addTab(scrollPage(content), t("Timing"));
    }
}

QString NetworkRequestDetails::pageText(const QString& tab) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) != tab) continue;
        QWidget* page = tabs_->widget(i);
        QString out;
        if (auto* tree = page->findChild<QTreeView*>()) {
            if (auto* model = qobject_cast<QStandardItemModel*>(tree->model())) out += treeText(model, tree, {}, 0);
        }
        for (auto* label : page->findChildren<QLabel*>()) out += label->text() + QLatin1Char('\n');
        return out;
    }
    return {};
}

void NetworkRequestDetails::copyBody(const QString& tab) {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) != tab) continue;
        auto* scroll = qobject_cast<QScrollArea*>(tabs_->widget(i));
        if (!scroll || !scroll->widget() || !scroll->widget()->property("bodyText").isValid()) return;
        QApplication::clipboard()->setText(scroll->widget()->property("bodyText").toString());
        if (isVisible()) AppFlashBar::show(this, t("Body copied"), FlashBarType::success);
        return;
    }
}

}  // namespace tovix::network_debugger
