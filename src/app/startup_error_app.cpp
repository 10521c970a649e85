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

StartupErrorApp::StartupErrorApp(QString message, QLocale locale, QWidget* recoveryPanel, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), language_(languageFor(locale)) {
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
    auto* text = new QLabel(message_, column);
    text->setObjectName(QStringLiteral("startupErrorText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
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

}  // namespace tovix::app
