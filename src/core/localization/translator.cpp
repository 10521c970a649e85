#include "core/localization/translator.h"

#include "core/localization/toolkit_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

namespace tovix {

const QStringList& Translator::supportedLanguages() {
    static const QStringList langs{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("uz")};
    return langs;
}

bool Translator::load(const QString& folder) {
    QHash<QString, QHash<QString, QString>> loaded;
    for (const auto& code : supportedLanguages()) {
        QFile file(QDir(folder).filePath(code + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (!json.is_object()) continue;
        QHash<QString, QString> table;
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (it.value().is_string()) {
                table.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
            }
        }
        loaded.insert(code, std::move(table));
    }
    std::lock_guard lock(mutex_);
    texts_ = std::move(loaded);
    return texts_.contains(fallbackLanguage());
}

namespace {

// Owned by the application object; replaced when the language changes.
QTranslator* g_toolkit = nullptr;
QString g_toolkitLanguage;
bool g_toolkitApplied = false;

void applyToolkitLanguage(const QString& code) {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    if (g_toolkitApplied && code == g_toolkitLanguage) return;
    g_toolkitApplied = true;
    const QLocale locale(code);
    QLocale::setDefault(locale);
    if (g_toolkit) {
        QCoreApplication::removeTranslator(g_toolkit);
        delete g_toolkit;
        g_toolkit = nullptr;
    }
    g_toolkitLanguage.clear();
    auto translator = std::make_unique<QTranslator>(app);
    for (const QString& folder : toolkitTranslationFolders()) {
        if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) continue;
        g_toolkit = translator.release();
        QCoreApplication::installTranslator(g_toolkit);
        g_toolkitLanguage = code;
        return;
    }
    // No translation for the language: the toolkit keeps its own English.
    g_toolkitLanguage = code == QLatin1String("en") ? code : QString();
}

}  // namespace

void Translator::setLanguage(const QString& code) {
    QString chosen;
    {
        std::lock_guard lock(mutex_);
        language_ = supportedLanguages().contains(code) ? code : fallbackLanguage();
        chosen = language_;
    }
    applyToolkitLanguage(chosen);
}

QStringList toolkitTranslationFolders() {
    QStringList folders;
    if (QCoreApplication::instance()) folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

QString toolkitLanguage() { return g_toolkitLanguage; }

QString Translator::language() const {
    std::lock_guard lock(mutex_);
    return language_;
}

QString Translator::tr(const QString& key) const {
    return trIn(language(), key);
}

QString Translator::trIn(const QString& language, const QString& key) const {
    std::lock_guard lock(mutex_);
    for (const auto& lang : {language, fallbackLanguage()}) {
        auto table = texts_.constFind(lang);
        if (table == texts_.constEnd()) continue;
        auto it = table->constFind(key);
        if (it != table->constEnd()) return *it;
    }
    return key;
}

QString Translator::tr(const QString& key, const QStringList& args, const QHash<QString, QString>& named) const {
    QString text = tr(key);
    for (const auto& arg : args) {
        const auto at = text.indexOf(QStringLiteral("{}"));
        if (at < 0) break;
        text.replace(at, 2, arg);
    }
    for (auto it = named.constBegin(); it != named.constEnd(); ++it) {
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    }
    return text;
}

namespace {

const char* pluralForm(const QString& language, double count) {
    const double whole = std::floor(std::fabs(count));
    const bool integral = whole == std::fabs(count);
    if (language == QLatin1String("ru")) {
        if (!integral) return "_FEW";  // 1,5 клиента
        const auto n = static_cast<qint64>(std::fmod(whole, 100.0));
        if (n % 10 == 1 && n != 11) return "_ONE";
        if (n % 10 >= 2 && n % 10 <= 4 && (n < 12 || n > 14)) return "_FEW";
        return "_MANY";
    }
    if (language == QLatin1String("en")) return integral && whole == 1 ? "_ONE" : "_MANY";
    return "_MANY";  // a noun after a number stays singular
}

}  // namespace

QString Translator::plural(const QString& key, double count, const QHash<QString, QString>& named) const {
    const QString form = key + QLatin1String(pluralForm(language(), count));
    const QString text = tr(form);
    return tr(text == form ? key : form, {}, named);
}

Translator& Translator::instance() {
    static Translator translator;
    return translator;
}

QString joinSentences(const QStringList& parts) {
    QStringList out;
    for (const QString& part : parts) {
        QString t = part.trimmed();
        if (t.isEmpty()) continue;
        t[0] = t.at(0).toUpper();
        static const QString ends = QStringLiteral(".!?\u2026");
        if (!ends.contains(t.back())) t += QLatin1Char('.');
        out << t;
    }
    return out.join(QLatin1Char(' '));
}

QString Translator::defaultFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/translations"));
}

}  // namespace tovix
