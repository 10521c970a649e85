#pragma once

// Screen texts by UPPER_SNAKE key from the translation files shipped beside the program.
// A key missing from the current language falls back to Russian, then to the key itself.

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

namespace tovix {

class Translator {
public:
    static const QStringList& supportedLanguages();  // "ru", "en", "uz", in that order
    static QString fallbackLanguage() { return QStringLiteral("ru"); }

    // Loads every supported language from `folder` (files "<code>.json", one flat object of
    // key to text). Missing or broken files leave that language empty. Returns false when the
    // fallback language could not be read.
    bool load(const QString& folder);

    // Unsupported codes select the fallback language.
    void setLanguage(const QString& code);
    QString language() const;

    QString tr(const QString& key) const;
    // The text of `key` in `language` (unsupported codes read as the fallback language), whatever
    // the current language is; then Russian, then the key itself.
    QString trIn(const QString& language, const QString& key) const;
    // Replaces "{}" placeholders in order, then named "{name}" ones.
    QString tr(const QString& key, const QStringList& args, const QHash<QString, QString>& named = {}) const;
    // The text of a count: the form "<key>_ONE", "<key>_FEW" or "<key>_MANY" that the current
    // language's plural rule gives for `count` (Russian: 1 клиент, 2 клиента, 5 клиентов, 1,5
    // клиента; English: one and the rest; Uzbek: one form), the key itself where the form is
    // missing; then the named arguments as tr does.
    QString plural(const QString& key, double count, const QHash<QString, QString>& named = {}) const;

    // The process-wide instance used by screens.
    static Translator& instance();
    // The folder "assets/translations" beside the executable.
    static QString defaultFolder();

private:
    mutable std::mutex mutex_;
    QHash<QString, QHash<QString, QString>> texts_;
    QString language_ = QStringLiteral("ru");
};

// Shorthand for the process-wide translator.
inline QString tr(const QString& key) { return Translator::instance().tr(key); }

// Texts that each make one or more sentences, one after the other: each part that does not end
// as a sentence ends (".", "!", "?", "…") gets a full stop, and begins with a capital; blank
// parts are left out.
QString joinSentences(const QStringList& parts);

}  // namespace tovix
