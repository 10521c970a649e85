/*
 * Checks the stores of cheque templates and of applications on the company store fixture. Small
 * builders make templates, lines and applications with chosen parts left out, and the tests write
 * them, read them back and compare. The two stores treat bad input differently: the template store
 * drops repeated ids and reports a failed replacement by returning false and logging, while the
 * application store throws on a repeated id. In both cases the earlier content has to survive a
 * failed replacement.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"

namespace tovix::test {
namespace {

// A null id or option leaves that member unset, which is not the same as an empty text.
// line(nullptr, nullptr) is a line with nothing but its active flag.
ChequeItemSnapshot line(const char* id, const char* option = "opt") {
    ChequeItemSnapshot i;
    if (id) i.id = QString::fromUtf8(id);
    i.isActive = true;
    if (option) i.chequeOption = ChequeOptionSnapshot{QString::fromUtf8(option), "information_block", "Name", 1};
    return i;
}

// A null id leaves the template without one, whereas "" gives it an empty id. The round-trip test
// passes both.
ChequeSnapshot cheque(const char* id, QList<ChequeItemSnapshot> items = {}) {
    ChequeSnapshot c;
    if (id) c.id = QString::fromUtf8(id);
    c.name = "Template";
    c.displayText = "<p>Thanks</p>";
    c.chequeItems = std::move(items);
    return c;
}

QStringList chequeIds(const QList<ChequeSnapshot>& list) {
    QStringList out;
    for (const auto& c : list) out << c.id.value_or("-");
    return out;
}

class ChequeApplicationTest : public CompanyStoreTest {
protected:
    ChequeDao& cheques() { return db->chequeDao(); }
    ApplicationDao& applications() { return db->applicationDao(); }
};

TEST_F(ChequeApplicationTest, TemplatesRoundTripWithTheirLinesInWrittenOrder) {
    EXPECT_EQ(runTask(cheques().get(std::nullopt)), std::nullopt);
    EXPECT_EQ(runTask(cheques().get(QString("none"))), std::nullopt);

    // The second l2 is a repeat and is dropped with its "dup" option. The two lines without an id
    // do not count as repeats of each other, so four of the five lines are expected, in the order
    // written.
    auto a = cheque("a", {line("l2"), line(nullptr, nullptr), line("l1"), line("l2", "dup"), line(nullptr)});
    a.logoImage = ChequeLogoImageSnapshot{};
    a.logoImage->width = 120;
    a.localLogoUrl = "/logos/cheque_logo_a.png";
    // Of the five templates two are stored. Those with no id or an empty one are skipped, and the
    // second "b" is dropped, so the first keeps its line.
    EXPECT_TRUE(runTask(cheques().replaceAll({cheque("b", {line("l2")}), a, cheque(nullptr), cheque(""), cheque("b")})));

    auto expected = a;
    expected.chequeItems = {line("l2"), line(nullptr, nullptr), line("l1"), line(nullptr)};
    EXPECT_EQ(runTask(cheques().get(QString("a"))), expected);
    const auto all = runTask(cheques().getAll());
    EXPECT_EQ(chequeIds(all), (QStringList{"b", "a"}));
    EXPECT_EQ(all[0].chequeItems, QList<ChequeItemSnapshot>{line("l2")}) << "the same line id under two templates";
    EXPECT_EQ(runTask(cheques().count()), 2);

    // A logo or option whose fields are all null reads back absent.
    auto blank = cheque("c", {line("x", nullptr)});
    blank.logoImage = ChequeLogoImageSnapshot{};
    blank.chequeItems[0].chequeOption = ChequeOptionSnapshot{};
    runTask(cheques().putAll({blank}));
    const auto c = runTask(cheques().get(QString("c")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->logoImage, std::nullopt);
    EXPECT_EQ(c->chequeItems[0].chequeOption, std::nullopt);
}

TEST_F(ChequeApplicationTest, PutAllRewritesATemplateAndItsLinesAndLeavesOthers) {
    runTask(cheques().putAll({cheque("a", {line("1"), line("2")}), cheque("b", {line("3")})}));
    // Has neither a name nor lines. Writing it must clear the stored name and remove both old
    // lines of a, while b keeps its own line.
    auto changed = cheque("a");
    changed.name.reset();
    runTask(cheques().putAll({changed}));
    const auto all = runTask(cheques().getAll());
    EXPECT_EQ(chequeIds(all), (QStringList{"a", "b"}));
    EXPECT_EQ(all[0].name, std::nullopt) << "every column is overwritten";
    EXPECT_TRUE(all[0].chequeItems.isEmpty());
    EXPECT_EQ(all[1].chequeItems.size(), 1);

    LogCapture log;
    // Only line inserts are refused, so the replacement fails on the line of z. The call answers
    // false instead of throwing, and a and b must still be there.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON cheque_items BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(runTask(cheques().replaceAll({cheque("z", {line("9")})})));
    EXPECT_TRUE(log.contains("replace cheques error"));
    EXPECT_EQ(chequeIds(runTask(cheques().getAll())), (QStringList{"a", "b"}));
    exec("DROP TRIGGER refuse;");

    Recorder<QList<ChequeSnapshot>> watch(cheques().watchAll());
    ASSERT_TRUE(watch.waitFor(1));
    runTask(cheques().clear());
    ASSERT_TRUE(watch.waitFor(2));
    EXPECT_TRUE(watch.values.back().isEmpty());
    // b still had a line before clear, so zero shows that the lines go together with their
    // templates.
    EXPECT_EQ(rows("SELECT count(*) FROM cheque_items"), std::vector<std::string>{"0"});
}

TEST_F(ChequeApplicationTest, AFailedTemplateReadIsLoggedAndReadsAsNothing) {
    LogCapture log;
    runTask(cheques().putAll({cheque("a")}));
    // A template whose line table is gone fails the read.
    exec("PRAGMA foreign_keys = OFF; DROP TABLE cheque_items; PRAGMA foreign_keys = ON;");
    // The template row itself exists, so nothing here means a failed read. A caller gets the same
    // answer for an unknown id, and only the log tells the two apart.
    EXPECT_EQ(runTask(cheques().get(QString("a"))), std::nullopt);
    EXPECT_TRUE(log.contains("get cheque error"));
}

// Status 1 is what isActive accepts; passing std::nullopt makes an application without a status.
ApplicationTableData application(const char* id, std::optional<qint64> status = 1) {
    ApplicationTableData a{.id = QString::fromUtf8(id)};
    a.name = "App";
    a.appCompanyStatus = status;
    return a;
}

TEST_F(ChequeApplicationTest, ApplicationsAreReplacedWholeWithEveryColumn) {
    const QString scale = QString::fromLatin1(ApplicationDao::kLabelScaleApplicationId);
    EXPECT_TRUE(runTask(applications().replaceAll({application("other")})));
    EXPECT_EQ(runTask(applications().get()), std::nullopt) << "only the label-scale row answers get";

    auto withPhones = application(ApplicationDao::kLabelScaleApplicationId);
    // Three states of the phone list are stored: filled, empty and absent. They must remain
    // distinct as a JSON array, '[]' and NULL, and quote() in the query below makes NULL visible
    // apart from text.
    withPhones.phoneNumbersJson = QList<QString>{"+998 90", "+998 91"};
    auto noPhones = application("empty", 0);
    noPhones.phoneNumbersJson = QList<QString>{};
    auto nameless = application("other");
    nameless.name.reset();
    EXPECT_TRUE(runTask(applications().replaceAll({withPhones, noPhones, nameless})));
    EXPECT_EQ(runTask(applications().get()), withPhones);
    EXPECT_EQ(rows("SELECT id, quote(phone_numbers_json), quote(name) FROM applications ORDER BY rowid"),
              (std::vector<std::string>{scale.toStdString() + "|'[\"+998 90\",\"+998 91\"]'|'App'", "empty|'[]'|'App'", "other|NULL|NULL"}));
    EXPECT_EQ(runTask(applications().getAll()), (QList<ApplicationTableData>{withPhones, noPhones, nameless}));

    // A repeated id is an error here and not dropped. The three rows stored before must survive
    // the failed call.
    EXPECT_ANY_THROW(runTask(applications().replaceAll({application("x"), application("x")})));
    EXPECT_EQ(runTask(applications().getAll()).size(), 3) << "a repeated id rolls the replacement back";

    const auto all = runTask(applications().getAll());
    // isActive works on a list that has already been read and needs no database call. It is true
    // for the row with status 1 and false for status 0, for no status and for an id without a row.
    EXPECT_TRUE(ApplicationDao::isActive(all, scale));
    EXPECT_FALSE(ApplicationDao::isActive(all, "empty")) << "status 0";
    EXPECT_FALSE(ApplicationDao::isActive({application("n", std::nullopt)}, "n")) << "no status";
    EXPECT_FALSE(ApplicationDao::isActive(all, ApplicationDao::kEposApplicationId)) << "no row";

    Recorder<QList<ApplicationTableData>> watch(applications().watchAll());
    ASSERT_TRUE(watch.waitFor(1));
    runTask(applications().clear());
    ASSERT_TRUE(watch.waitFor(2));
    EXPECT_TRUE(watch.values.back().isEmpty());
    // An empty replacement succeeds even when the table is already empty.
    EXPECT_TRUE(runTask(applications().replaceAll({})));
}

}  // namespace
}  // namespace tovix::test
