#include "app/startup_error_app.h"

#include "core/localization/translator.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::app {

QString StartupErrorApp::languageFor(const QLocale& locale) {
    // QLocale keeps canonical language codes (deprecated ones are already mapped).
    const QString code = QLocale::languageToCode(locale.language());
    return Translator::supportedLanguages().contains(code) ? code : Translator::fallbackLanguage();
}

StartupErrorApp::StartupErrorApp(QString message, QLocale locale, QWidget* recoveryPanel, QString hintKey, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), language_(languageFor(locale)),
      hintKey_(hintKey.isEmpty() ? QString::fromLatin1(kGeneralHint) : std::move(hintKey)) {
    setObjectName(QStringLiteral("startupErrorApp"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* column = new QWidget(scroll);
    column->setPalette(p);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addStretch();
    const auto addLine = [&](const QString& text, const char* name, const QString& style) {
        auto* label = new QLabel(text, column);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(style);
        layout->addWidget(label);
        return label;
    };
    addLine(titleText(), "startupErrorTitle", QStringLiteral("font-size: 22px; font-weight: 600; color: #101828;"));
    addLine(hintText(), "startupErrorHint", QStringLiteral("font-size: 16px; color: #344054;"));
    // The error itself is for support: below the sentences, small, and selectable to copy it.
    auto* details = new QWidget(column);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(4);
    auto* caption = new QLabel(Translator::instance().trIn(language_, QStringLiteral("STARTUP_ERROR_DETAILS")), details);
    caption->setObjectName(QStringLiteral("startupErrorDetailsCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("font-size: 13px; color: #667085;"));
    detailsColumn->addWidget(caption);
    auto* text = new QLabel(message_, details);
    text->setObjectName(QStringLiteral("startupErrorText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 13px; color: #667085;"));
    detailsColumn->addWidget(text);
    layout->addWidget(details);
    if (recoveryPanel) {
        recoveryPanel->setParent(column);
        layout->addWidget(recoveryPanel);
    }
    layout->addStretch();
    scroll->setWidget(column);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QString StartupErrorApp::titleText() const { return Translator::instance().trIn(language_, QStringLiteral("STARTUP_ERROR_TITLE")); }

QString StartupErrorApp::hintText() const { return Translator::instance().trIn(language_, hintKey_); }

}  // namespace tovix::app
