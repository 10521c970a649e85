/*
 * Checks three things: how a Translator picks and fills texts, how joinSentences() builds one
 * message out of parts, and whether the shipped language files agree with each other and with the
 * code. The TranslatorTest cases write small JSON files into a temporary folder, call load() on it
 * and then switch languages on the same object. The ShippedTranslations cases read the real assets
 * and the src tree through TOVIX_SOURCE_DIR, so the checkout must be present where the tests run.
 * They build on each other: one holds the languages to the Russian key set, the other compares the
 * code with the Russian file alone.
 */
#include "core/localization/translator.h"

#include "temp_dir.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace tovix {
namespace {

// Gives each test its own folder of language files, so a test decides which languages exist, which
// are broken and which are absent.
class TranslatorTest : public test::TempDirTest {
protected:
    // Writes one language file; it has to be called before load(). The ASSERT inside returns from
    // this helper only, so after a failed open the calling test goes on, already marked as failed.
    void write(const QString& name, const QByteArray& body) {
        QFile f(tempPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
};

TEST_F(TranslatorTest, FallsBackToRussianThenToTheKey) {
    // ONLY_RU is left out of the English file on purpose: it is the key that shows the step from
    // the chosen language to Russian.
    write(QStringLiteral("ru.json"), R"({"HELLO": "Привет", "ONLY_RU": "Только", "COUNT": "{} из {total}"})");
    write(QStringLiteral("en.json"), R"({"HELLO": "Hello", "COUNT": "{} of {total}"})");
    write(QStringLiteral("uz.json"), "not json");
    Translator t;
    // One unreadable language does not fail the load: uz.json is broken here and the result is
    // still true, because ru.json can be read.
    ASSERT_TRUE(t.load(tempPath()));

    struct Case {
        const char* lang;
        const char* key;
        QString expected;
    };
    // The lookup goes from the chosen language to Russian to the key itself. With "en", HELLO
    // stops at the first step, ONLY_RU at the second and MISSING_KEY at the third. "de" has no
    // file at all and ends up in Russian just like the broken "uz".
    for (const Case& c : {Case{"en", "HELLO", QStringLiteral("Hello")}, Case{"en", "ONLY_RU", QStringLiteral("Только")},
                          Case{"en", "MISSING_KEY", QStringLiteral("MISSING_KEY")},
                          Case{"uz", "HELLO", QStringLiteral("Привет")},  // broken file: the fallback applies
                          Case{"de", "HELLO", QStringLiteral("Привет")}}) {
        t.setLanguage(QString::fromLatin1(c.lang));
        EXPECT_EQ(t.tr(QString::fromLatin1(c.key)), c.expected) << c.lang << " " << c.key;
    }
    t.setLanguage(QStringLiteral("en"));
    // Two kinds of placeholder in one text: "{}" takes the next value of the list, "{total}" is
    // looked up by name in the map. "{} of {total}" with 3 and total=5 gives "3 of 5".
    EXPECT_EQ(t.tr(QStringLiteral("COUNT"), {QStringLiteral("3")}, {{QStringLiteral("total"), QStringLiteral("5")}}),
              QStringLiteral("3 of 5"));
}

TEST_F(TranslatorTest, CountsTakeTheLanguagesPluralForm) {
    // Russian is the language that can expose a wrong form, as its ONE, FEW and MANY texts differ.
    // The bare CLIENTS text equals the MANY one, so these rows cannot tell those two apart.
    write(QStringLiteral("ru.json"), R"({"CLIENTS": "{n} клиентов", "CLIENTS_ONE": "{n} клиент", "CLIENTS_FEW": "{n} клиента",
                                        "CLIENTS_MANY": "{n} клиентов", "PIECES": "шт."})");
    write(QStringLiteral("en.json"), R"({"CLIENTS": "{n} clients", "CLIENTS_ONE": "{n} client", "CLIENTS_FEW": "{n} clients",
                                        "CLIENTS_MANY": "{n} clients", "PIECES": "pcs"})");
    write(QStringLiteral("uz.json"), R"({"CLIENTS": "{n} ta mijoz", "CLIENTS_ONE": "{n} ta mijoz", "CLIENTS_FEW": "{n} ta mijoz",
                                        "CLIENTS_MANY": "{n} ta mijoz", "PIECES": "dona"})");
    Translator t;
    ASSERT_TRUE(t.load(tempPath()));
    // The Russian rows follow the last digits: 21 ends in 1 and takes ONE, 22 takes FEW, but 11,
    // 12 and 111 take MANY although they end in 1 or 2. Zero takes MANY and the fraction 1.5 takes
    // the FEW text. English has its singular for exactly 1, so 0 and 1.5 read "clients".
    struct Case {
        const char* lang;
        double count;
        const char* text;
    } cases[] = {
        {"ru", 1, "1 клиент"},
        {"ru", 2, "2 клиента"},
        {"ru", 4, "4 клиента"},
        {"ru", 5, "5 клиентов"},
        {"ru", 11, "11 клиентов"},
        {"ru", 12, "12 клиентов"},
        {"ru", 21, "21 клиент"},
        {"ru", 22, "22 клиента"},
        {"ru", 111, "111 клиентов"},
        {"ru", 0, "0 клиентов"},
        {"ru", 1.5, "1.5 клиента"},
        {"en", 1, "1 client"},
        {"en", 2, "2 clients"},
        {"en", 0, "0 clients"},
        {"en", 1.5, "1.5 clients"},
        {"uz", 1, "1 ta mijoz"},
        {"uz", 5, "5 ta mijoz"},
    };
    for (const auto& c : cases) {
        t.setLanguage(QString::fromLatin1(c.lang));
        // The count goes in twice: the number selects the form, and the text under "n" fills the
        // placeholder. QString::number() writes 1.0 as "1" and 1.5 as "1.5", which is what the
        // expected texts rely on.
        EXPECT_EQ(t.plural(QStringLiteral("CLIENTS"), c.count, {{QStringLiteral("n"), QString::number(c.count)}}), QString::fromUtf8(c.text))
            << c.lang << " " << c.count;
    }
    // A text without forms is the same for every count.
    t.setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(t.plural(QStringLiteral("PIECES"), 3), QStringLiteral("шт."));
}

TEST_F(TranslatorTest, MissingFallbackFileIsReported) {
    write(QStringLiteral("en.json"), R"({"HELLO": "Hello"})");
    Translator t;
    // False from load() means that the Russian fallback could not be read, not that nothing was
    // loaded: the English text is still found below.
    EXPECT_FALSE(t.load(tempPath()));
    t.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(t.tr(QStringLiteral("HELLO")), QStringLiteral("Hello"));
}

// Messages made of several texts read as sentences: none runs into the next, none gets a
// second stop, and a clause after a colon in one part is left as it is.
TEST(JoinSentences, EachPartEndsAsASentence) {
    // Blank parts are dropped, a part without an end mark gets a full stop, and the first letter
    // of a part is raised: "нет связи с сервером" becomes "Нет связи с сервером.". The marks "?",
    // "!" and "…" already count as an end, and no parts give an empty text.
    const struct {
        QStringList parts;
        QString joined;
    } cases[] = {
        {{"Сервер недоступен. Подробности: Injected failure", "Показан остаток на кассе."},
         "Сервер недоступен. Подробности: Injected failure. Показан остаток на кассе."},
        {{"Не удалось загрузить долг", "", "  ", "Показан остаток на кассе."}, "Не удалось загрузить долг. Показан остаток на кассе."},
        {{"Повторите позже.", "Страница обновится сама."}, "Повторите позже. Страница обновится сама."},
        {{"Готово?", "Да!", "Почти…"}, "Готово? Да! Почти…"},
        {{"нет связи с сервером", "платёж не отправлен"}, "Нет связи с сервером. Платёж не отправлен."},
        {{"Не удалось получить кассы: 503"}, "Не удалось получить кассы: 503."},
        {{}, ""},
    };
    // The parts are printed with "|" between them so that empty and blank ones remain visible in a
    // failure.
    for (const auto& c : cases) EXPECT_EQ(joinSentences(c.parts), c.joined) << c.parts.join('|').toStdString();
}

TEST(ShippedTranslations, EveryLanguageHasTheSameKeys) {
    Translator t;
    const QString folder = QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations");
    ASSERT_TRUE(t.load(folder));
    QHash<QString, QStringList> keys;
    for (const auto& lang : Translator::supportedLanguages()) {
        QFile f(folder + QLatin1Char('/') + lang + QStringLiteral(".json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << lang.toStdString();
        const QByteArray bytes = f.readAll();
        // Several people add keys at once; a key written twice silently keeps only one of its texts.
        QStringList seen;
        QStringList repeated;
        // The parser callback sees each key as it is read. The finished object could not show a
        // repeat, since it holds a key only once. Depth 1 is the level of the root object's own
        // keys.
        auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
                const QString key = QString::fromStdString(parsed.get<std::string>());
                if (seen.contains(key)) repeated << key;
                seen << key;
            }
            // Returning false would drop the element from the parsed result, and the key
            // comparison below would then report it as absent.
            return true;
        });
        EXPECT_TRUE(repeated.isEmpty()) << lang.toStdString() << ": " << repeated.join(QStringLiteral(", ")).toStdString();
        QStringList list;
        for (auto it = j.begin(); it != j.end(); ++it) list << QString::fromStdString(it.key());
        // Sorted, so that the lists compare by content and not by the order of the keys.
        list.sort();
        keys.insert(lang, list);
    }
    // Both languages are compared with Russian, which makes them equal to each other too. A
    // further supported language gets the duplicate check from the loop, but needs its own line
    // here to have its keys compared.
    EXPECT_EQ(keys.value(QStringLiteral("en")), keys.value(QStringLiteral("ru")));
    EXPECT_EQ(keys.value(QStringLiteral("uz")), keys.value(QStringLiteral("ru")));
}

// Upper-case names in the code that are not message keys: environment and setting names, custom
// field system names, log words, and the stems that get a suffix before they are looked up.
const char* const kNotMessageKeys[] = {
    "ANALYTICS_URL",
    "EPOS_ACCESS_TOKEN",
    "REMOTE_CONFIG_URL",
    "SYNC_CONFIGURATION_URL",
    "VITE_APP_UNLEASH_DEV_TOKEN",
    "UPDATE_FEED_URL",
    "LEGACY_VERSION_URL",
    "VITE_APP_UNLEASH_TOKEN",
    "VITE_APP_UNLEASH_URL",
    "TOVIX_SCALE_PORTS",
    "TOVIX_FILE_PRINTER_DIR",
    "TOVIX_CONNECTIVITY_PROBE",
    "CLASS_CODE",
    "PACKAGE_CODE_OFD",
    "OPEN_CASHBOX_PAGE",
    "DISCOUNT_UNIT",
    // the payment service's refusal codes, and message stems composed with "_HEAD", "_ACCENT", "_TAIL"
    "ERROR_CALLBACK_TIMEOUT",
    "ERROR_DEBIT_UNKNOWN",
    "ERROR_NOT_FOUND",
    "TOVIX_PAY_FISCAL_DOUBLE",
    "TOVIX_PAY_FISCAL_NONE",
    // composed with "_GENERIC" or "_MANY"
    "DISCOUNT_LIMIT_CHEQUE_DISCOUNT_RESET",
    "DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE",
    "DISCOUNT_LIMIT_MAX_EXCEEDED",
};

// A key the code names but no language file holds shows on screen as the key itself.
TEST(ShippedTranslations, EveryKeyTheCodeNamesHasAText) {
    const QString folder = QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations");
    // Russian alone is enough here, because the test above holds the other files to the same keys.
    QFile ru(folder + QStringLiteral("/ru.json"));
    ASSERT_TRUE(ru.open(QIODevice::ReadOnly));
    const QByteArray bytes = ru.readAll();
    const auto texts = nlohmann::json::parse(bytes.begin(), bytes.end());
    QSet<QString> known;
    for (auto it = texts.begin(); it != texts.end(); ++it) known.insert(QString::fromStdString(it.key()));
    for (const char* name : kNotMessageKeys) known.insert(QString::fromLatin1(name));
    // A plural's stem, which the translator completes with "_ONE", "_FEW" or "_MANY".
    for (const QString& key : QSet<QString>(known)) {
        // "CLIENTS_MANY" loses five characters and adds "CLIENTS". The loop runs over a copy of
        // the set, as inserting into the set being walked would disturb the iteration.
        if (key.endsWith(QLatin1String("_MANY"))) known.insert(key.chopped(5));
    }

    // Any upper-case literal with an underscore, and a single word handed to tr() directly.
    static const QRegularExpression snake(QStringLiteral("\"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\""));
    // A lone word such as "GET" can be any string, so it counts only as a QStringLiteral directly
    // inside tr(). The pattern admits no underscore, which leaves those keys to the one above.
    static const QRegularExpression word(QStringLiteral("\\btr\\(\\s*QStringLiteral\\(\"([A-Z][A-Z0-9]+)\"\\)"));
    QStringList missing;
    QDirIterator files(QStringLiteral(TOVIX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // The patterns run over plain text, so a matching literal inside a comment is checked like
        // any other.
        const QString code = QString::fromUtf8(f.readAll());
        for (const auto* pattern : {&snake, &word}) {
            for (auto m = pattern->globalMatch(code); m.hasNext();) {
                const QString key = m.next().captured(1);
                // Keeps the last folder and the file name: ".../src/core/a.cpp" is reported as
                // "core/a.cpp".
                if (!known.contains(key)) missing << key + QStringLiteral(" (") + path.section(QLatin1Char('/'), -2) + QLatin1Char(')');
            }
        }
    }
    // The entry includes the path, so a key repeated in one file is listed once, and a key used in
    // two files twice.
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
}  // namespace tovix
