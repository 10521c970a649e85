// The user guide's table of keys, read from docs/user-guide.md and pressed where a person presses
// them: a page of the table is opened from the menu, each key of its rows goes through the
// window's focus, and what the guide says the key does is looked for on the screen. A key the
// guide gives such a page that nothing here presses fails the walkthrough, so the table and the
// program cannot drift apart unseen.

#include "walkthrough_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/printer_settings/equipment_settings_page.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;

struct GuideKeyRow {
    QString where;
    QStringList keys;
};

// "Ctrl+1..6", "F1 … F17", "Alt+1/2", "Ctrl+Shift+L/E/R/J", "Ctrl+S or Ctrl+Enter", "Space/Enter",
// "arrows", "Ctrl+Shift+D (Meta+Shift+D)": the keys one by one, as QKeySequence spells them; a
// scanner's burst is "scan".
QStringList expandKeys(QString column) {
    column.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)")));
    QStringList out;
    for (QString item : column.split(QRegularExpression(QStringLiteral(",\\s*|\\s+or\\s+")), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.startsWith(QStringLiteral("a scanner burst"))) {
            out << QStringLiteral("scan");
            continue;
        }
        if (item == QLatin1String("arrows")) {
            out << QStringLiteral("Up") << QStringLiteral("Down") << QStringLiteral("Left") << QStringLiteral("Right");
            continue;
        }
        static const QRegularExpression range(QStringLiteral("^(.*?)(F?)(\\d+)\\s*(?:\\.\\.|…)\\s*(?:F)?(\\d+)$"));
        if (const auto m = range.match(item); m.hasMatch()) {
            for (int i = m.captured(3).toInt(); i <= m.captured(4).toInt(); ++i) out << m.captured(1) + m.captured(2) + QString::number(i);
            continue;
        }
        const int plus = int(item.lastIndexOf(QLatin1Char('+')));
        const QString prefix = plus >= 0 ? item.left(plus + 1) : QString();
        const QString last = item.mid(plus + 1);
        // The slash key itself, or keys that share their modifiers.
        if (last == QLatin1String("/")) {
            out << item;
            continue;
        }
        for (const QString& one : last.split(QLatin1Char('/'), Qt::SkipEmptyParts)) out << prefix + one.trimmed();
    }
    return out;
}

// A key as the guide spells it, as the keyboard sends it: the guide's Enter is the main
// keyboard's Return, its PageUp and PageDown the toolkit's PgUp and PgDown.
QKeySequence sequenceOf(QString key) {
    key.replace(QRegularExpression(QStringLiteral("\\bEnter\\b")), QStringLiteral("Return"));
    key.replace(QStringLiteral("PageUp"), QStringLiteral("PgUp")).replace(QStringLiteral("PageDown"), QStringLiteral("PgDown"));
    return QKeySequence(key);
}

// The rows of the table under the guide's heading of the keys.
QList<GuideKeyRow> guideKeyRows(const QString& markdown) {
    QList<GuideKeyRow> rows;
    const int start = int(markdown.indexOf(QStringLiteral("## Hot keys")));
    if (start < 0) return rows;
    for (const QString& line : markdown.mid(start).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|'))) {
            if (!rows.isEmpty()) break;
            continue;
        }
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 4) continue;
        const QString where = cells[1].trimmed();
        if (where == QLatin1String("where") || where.startsWith(QLatin1String("---"))) continue;
        rows.push_back({where, expandKeys(cells[2].trimmed())});
    }
    return rows;
}

QList<GuideKeyRow> theGuidesRows() {
    QFile guide(QStringLiteral(TOVIX_SOURCE_DIR "/docs/user-guide.md"));
    if (!guide.open(QIODevice::ReadOnly)) return {};
    return guideKeyRows(QString::fromUtf8(guide.readAll()));
}

// Every key the guide gives `where`, in the guide's order.
QStringList keysOf(const QList<GuideKeyRow>& rows, const QString& where) {
    QStringList keys;
    for (const auto& row : rows) {
        if (row.where == where) keys << row.keys;
    }
    return keys;
}

TEST(GuideKeyTable, SpellsEachKeyOfARowOnItsOwn) {
    const struct {
        const char* column;
        QStringList keys;
    } cases[] = {
        {"Ctrl+1..3", {"Ctrl+1", "Ctrl+2", "Ctrl+3"}},
        {"F1 … F3, L, B", {"F1", "F2", "F3", "L", "B"}},
        {"Alt+1/2, Enter", {"Alt+1", "Alt+2", "Enter"}},
        {"Ctrl+Shift+L/E", {"Ctrl+Shift+L", "Ctrl+Shift+E"}},
        {"Ctrl+S or Ctrl+Enter, F8", {"Ctrl+S", "Ctrl+Enter", "F8"}},
        {"Tab, Space/Enter, Escape", {"Tab", "Space", "Enter", "Escape"}},
        {"Enter, Escape, arrows, Delete", {"Enter", "Escape", "Up", "Down", "Left", "Right", "Delete"}},
        {"Ctrl+Shift+D (Meta+Shift+D)", {"Ctrl+Shift+D"}},
        {"a scanner burst (keys ending with Enter)", {"scan"}},
        {"PageDown/PageUp", {"PageDown", "PageUp"}},
        {"/", {"/"}},
        {"Ctrl+Left/Right", {"Ctrl+Left", "Ctrl+Right"}},
    };
    for (const auto& c : cases) EXPECT_EQ(expandKeys(QString::fromUtf8(c.column)), c.keys) << c.column;
    EXPECT_EQ(sequenceOf(QStringLiteral("Ctrl+Enter")), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(sequenceOf(QStringLiteral("Ctrl+PageDown")), QKeySequence(Qt::CTRL | Qt::Key_PageDown));

    // The guide's own table: rows under its heading, each key one the keyboard has.
    const auto rows = theGuidesRows();
    ASSERT_FALSE(rows.isEmpty()) << "docs/user-guide.md has a table of keys";
    for (const auto& row : rows) {
        EXPECT_FALSE(row.keys.isEmpty()) << row.where.toStdString();
        for (const QString& key : row.keys) {
            if (key == QLatin1String("scan")) continue;
            const QKeySequence sequence = sequenceOf(key);
            EXPECT_EQ(sequence.count(), 1) << row.where.toStdString() << ": " << key.toStdString();
            EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << row.where.toStdString() << ": " << key.toStdString();
        }
    }
}

class GuideKeysWalkthrough : public walkthrough::ShellWalkthrough {
protected:
    void SetUp() override {
        ShellWalkthrough::SetUp();
        if (HasFatalFailure()) return;
        rows_ = theGuidesRows();
        ASSERT_FALSE(rows_.isEmpty());
    }

    // A key as the guide spells it, pressed where the keyboard's keys go.
    void pressKey(const QString& key) {
        const QKeySequence sequence = sequenceOf(key);
        ASSERT_EQ(sequence.count(), 1) << key.toStdString();
        press(sequence[0].key(), sequence[0].keyboardModifiers());
        pumpEvents(150ms);
    }

    // Presses every key the guide gives `where` through `checks`, each of which presses its key and
    // looks for what it does; a key of the guide without a check fails.
    void pressAll(const QString& where, const QStringList& order, const QHash<QString, std::function<void()>>& checks) {
        const QStringList promised = keysOf(rows_, where);
        ASSERT_FALSE(promised.isEmpty()) << "the guide names the page " << where.toStdString();
        for (const QString& key : promised) {
            EXPECT_TRUE(checks.contains(key)) << "the guide promises " << key.toStdString() << " on \"" << where.toStdString() << "\"; nothing here presses it";
        }
        for (const QString& key : order) {
            if (!promised.contains(key)) continue;
            SCOPED_TRACE(where.toStdString() + ": " + key.toStdString());
            checks.value(key)();
            if (HasFatalFailure()) return;
        }
    }

    // Whether a message with `text` shows within a few seconds.
    bool told(const QString& text) {
        return waitUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets()) {
                    auto* bar = qobject_cast<AppFlashBar*>(w);
                    auto* label = bar && bar->isVisible() ? bar->findChild<QLabel*>(QStringLiteral("flashMessage")) : nullptr;
                    if (label && label->text() == text) return true;
                }
                return false;
            },
            5s);
    }

    QList<GuideKeyRow> rows_;
};

TEST_F(GuideKeysWalkthrough, TheDebtsPageDoesWhatItsKeysPromise) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("keys_debts"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("keys_debts"));
    if (HasFatalFailure()) return;
    // The debts come with the sync's next round (every 15 s), which runs now.
    test::runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
    auto* page = qobject_cast<clients_debt::ClientsDebtPage*>(openFromNavigation(QStringLiteral("MENU_CLIENTS"), QStringLiteral("MENU_CLIENT_DEBTS"), routes::clientsDebt));
    ASSERT_NE(page, nullptr);
    const auto& state = page->bloc()->state();
    ASSERT_TRUE(waitUntil([&] { return !state.debtsGroups.isEmpty() && state.getDebtsStatus != SubmissionStatus::inProgress; }, 30s));
    shot(QStringLiteral("keys_debts_page"));
    const auto sheet = [this](const char* name) { return shown<QWidget>(QString::fromLatin1(name)); };
    const auto closeWithEscape = [&](const char* name) {
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return sheet(name) == nullptr; }, 5s)) << name << " closes on Escape";
    };
    const auto status = [&] { return state.filter.status.value_or(clients_debt::ClientDebtStatus::all); };
    const auto listed = [&] { return state.getDebtsStatus != SubmissionStatus::inProgress; };

    QHash<QString, std::function<void()>> checks;
    checks[QStringLiteral("Ctrl+F")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        EXPECT_EQ(keyboardTarget() ? keyboardTarget()->objectName() : QString(), QStringLiteral("debtsSearch")) << keyboardFocusName();
    };
    // From the search: the page's keys, not the field's editing keys.
    checks[QStringLiteral("Ctrl+L")] = [&] {
        pressKey(QStringLiteral("Ctrl+L"));
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }, 5s)) << "Ctrl+L opens the filter";
        shot(QStringLiteral("keys_debts_filter"));
        pressKey(QStringLiteral("Ctrl+L"));
        EXPECT_TRUE(waitUntil([&] { return page->filterPanel() == nullptr; }, 5s)) << "a second Ctrl+L closes it";
    };
    checks[QStringLiteral("Escape")] = [&] {
        pressKey(QStringLiteral("Ctrl+L"));
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }, 5s));
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return page->filterPanel() == nullptr; }, 5s)) << "Escape closes the filter";
    };
    checks[QStringLiteral("Ctrl+D")] = [&] {
        pressKey(QStringLiteral("Ctrl+D"));
        ASSERT_TRUE(waitUntil([&] { return page->periodBar()->picker() != nullptr; }, 5s)) << "Ctrl+D opens the period";
        shot(QStringLiteral("keys_debts_period"));
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return page->periodBar()->picker() == nullptr; }, 5s));
    };
    checks[QStringLiteral("Alt+2")] = [&] {
        pressKey(QStringLiteral("Alt+2"));
        EXPECT_EQ(page->tab(), 1) << "the repayments";
        ASSERT_TRUE(waitUntil(listed, 10s));
    };
    checks[QStringLiteral("Alt+1")] = [&] {
        pressKey(QStringLiteral("Alt+1"));
        EXPECT_EQ(page->tab(), 0) << "the debts";
        ASSERT_TRUE(waitUntil(listed, 10s));
    };
    const clients_debt::ClientDebtStatus statuses[] = {clients_debt::ClientDebtStatus::all, clients_debt::ClientDebtStatus::overdue,
                                                       clients_debt::ClientDebtStatus::notPaid, clients_debt::ClientDebtStatus::fullyPaid,
                                                       clients_debt::ClientDebtStatus::partialPaid};
    for (int i = 5; i >= 1; --i) {
        checks[QStringLiteral("Ctrl+%1").arg(i)] = [&, i] {
            pressKey(QStringLiteral("Ctrl+%1").arg(i));
            EXPECT_EQ(int(status()), int(statuses[i - 1])) << "Ctrl+" << i << " picks its status";
            ASSERT_TRUE(waitUntil(listed, 10s));
        };
    }
    // The demo's debts fill one page: the keys keep to the pages there are.
    checks[QStringLiteral("PageDown")] = [&] {
        pressKey(QStringLiteral("PageDown"));
        EXPECT_EQ(state.page, std::min(2, std::max(1, state.pageCount())));
    };
    checks[QStringLiteral("PageUp")] = [&] {
        pressKey(QStringLiteral("PageUp"));
        EXPECT_EQ(state.page, 1);
        ASSERT_TRUE(waitUntil([&] { return listed() && !state.debtsGroups.isEmpty(); }, 10s));
    };
    // From the search Enter goes on to the first card, a second Enter opens it, and in its
    // details Ctrl+E edits it and Ctrl+S saves.
    checks[QStringLiteral("Enter")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        pressKey(QStringLiteral("Enter"));
        ASSERT_TRUE(page->list()->currentIndex().isValid()) << "the first card is marked";
        pressKey(QStringLiteral("Enter"));
        ASSERT_TRUE(waitUntil([&] { return sheet("debtDetailsSheet") != nullptr; }, 10s)) << "Enter opens the details";
        shot(QStringLiteral("keys_debts_details"));
    };
    checks[QStringLiteral("Ctrl+E")] = [&] {
        ASSERT_NE(sheet("debtDetailsSheet"), nullptr);
        pressKey(QStringLiteral("Ctrl+E"));
        ASSERT_TRUE(waitUntil([&] { return sheet("debtEditingSheet") != nullptr; }, 10s)) << "Ctrl+E edits the debt";
        shot(QStringLiteral("keys_debts_edit"));
    };
    checks[QStringLiteral("Ctrl+S")] = [&] {
        ASSERT_NE(sheet("debtEditingSheet"), nullptr);
        pressKey(QStringLiteral("Ctrl+S"));
        EXPECT_TRUE(waitUntil([&] { return sheet("debtEditingSheet") == nullptr; }, 20s)) << "Ctrl+S saves and closes the edit";
        if (sheet("debtEditingSheet")) closeWithEscape("debtEditingSheet");
        if (sheet("debtDetailsSheet")) closeWithEscape("debtDetailsSheet");
    };
    checks[QStringLiteral("Ctrl+P")] = [&] {
        ASSERT_TRUE(waitUntil([&] { return sheet("debtDetailsSheet") == nullptr && page->window()->findChild<ModalRoute*>() == nullptr; }, 10s));
        if (!page->list()->currentIndex().isValid()) page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        pressKey(QStringLiteral("Ctrl+P"));
        ASSERT_TRUE(waitUntil([&] { return sheet("debtPaymentSheet") != nullptr; }, 10s)) << "Ctrl+P repays the marked debt";
        shot(QStringLiteral("keys_debts_repay"));
        closeWithEscape("debtPaymentSheet");
    };
    checks[QStringLiteral("Ctrl+B")] = [&] {
        ASSERT_TRUE(waitUntil([&] { return page->window()->findChild<ModalRoute*>() == nullptr; }, 10s));
        pressKey(QStringLiteral("Ctrl+B"));
        ASSERT_TRUE(waitUntil([&] { return sheet("bulkRepaymentSheet") != nullptr; }, 10s)) << "Ctrl+B opens the bulk repayment";
        shot(QStringLiteral("keys_debts_bulk"));
        closeWithEscape("bulkRepaymentSheet");
    };
    pressAll(QStringLiteral("debts"),
             {QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+L"), QStringLiteral("Escape"), QStringLiteral("Ctrl+D"), QStringLiteral("Alt+2"), QStringLiteral("Alt+1"),
              QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+3"), QStringLiteral("Ctrl+4"), QStringLiteral("Ctrl+5"), QStringLiteral("Ctrl+1"),
              QStringLiteral("PageDown"), QStringLiteral("PageUp"), QStringLiteral("Enter"), QStringLiteral("Ctrl+E"), QStringLiteral("Ctrl+S"),
              QStringLiteral("Ctrl+P"), QStringLiteral("Ctrl+B")},
             checks);
}

TEST_F(GuideKeysWalkthrough, TheEquipmentPageDoesWhatItsKeysPromise) {
    // The folder printer takes the test receipt.
    test::ScopedEnv folder("TOVIX_FILE_PRINTER_DIR", tempPath(QStringLiteral("printed")).toUtf8());
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("keys_equipment"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("keys_equipment"));
    if (HasFatalFailure()) return;
    auto* page = qobject_cast<printing::EquipmentSettingsPage*>(openFromNavigation(QStringLiteral("SETTINGS"), QStringLiteral("EQUIPMENT"), routes::equipmentSettings));
    ASSERT_NE(page, nullptr);
    const auto& state = page->cubit()->state();
    ASSERT_TRUE(waitUntil([&] { return !state.isBusy() && state.preview.has_value(); }, 15s));
    QHash<QString, std::function<void()>> checks;
    // Without a click on the page first: the keys are the page's from the menu on.
    checks[QStringLiteral("F5")] = [&] {
        pressKey(QStringLiteral("F5"));
        EXPECT_TRUE(told(tovix::tr(QStringLiteral("PRINT_PRINTERS_REFRESHED")))) << "F5 reads the printers again and says so";
        ASSERT_TRUE(waitUntil([&] { return !state.isBusy(); }, 15s));
        shot(QStringLiteral("keys_equipment_refreshed"));
    };
    checks[QStringLiteral("Ctrl+P")] = [&] {
        ASSERT_TRUE(state.receiptPrinterUrl.has_value());
        pressKey(QStringLiteral("Ctrl+P"));
        EXPECT_TRUE(waitUntil([&] { return state.isPrinting; }, 3s)) << "Ctrl+P prints the test receipt";
        ASSERT_TRUE(waitUntil([&] { return !state.isBusy(); }, 15s));
    };
    pressAll(QStringLiteral("equipment"), {QStringLiteral("F5"), QStringLiteral("Ctrl+P")}, checks);
}

}  // namespace
}  // namespace tovix::app
