// The user guide's table of keys, read from docs/user-guide.md and pressed where a person presses
// them: a page of the table is opened from the menu, each key of its rows goes through the
// window's focus, and what the guide says the key does is looked for on the screen. A key the
// guide gives such a page that nothing here presses fails the walkthrough, so the table and the
// program cannot drift apart unseen.

#include "walkthrough_fixture.h"

#include "core/shared_ui/parts/loaders.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/page/page_header.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/preview_dialog.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/grocery_sale/presentation/bookmark_edit/bookmark_edit_bloc.h"
#include "features/grocery_sale/presentation/page/grocery_favorites_editor.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/order_single/presentation/order_page.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "features/printer_settings/equipment_settings_page.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;

// Reads the hot-key table out of the user guide's Markdown and turns each row into a page name and
// a list of single keys. One test checks that parsing by itself. The walkthrough tests then open a
// page, fill a hash of checks by key name and hand it to pressAll, which compares the hash with
// the guide's keys and runs the checks in a given order. That order matters, because many checks
// start from the state an earlier one left: a sheet left open, a line ticked, a second page shown.
// Checks talk to the program through real key presses and read the result from widgets and bloc
// states.
struct GuideKeyRow {
    // The first cell of the row, trimmed. The tests look pages up by this exact text, so rewording
    // it in the guide means rewording the pressAll call as well.
    QString where;
    // Already expanded by expandKeys, but still in the guide's spelling: "Enter" and "PageUp" stay
    // as they are here, and sequenceOf translates them when a key is pressed.
    QStringList keys;
};

// "Ctrl+1..6", "F1 … F17", "Alt+1/2", "Ctrl+Shift+L/E/R/J", "Ctrl+S or Ctrl+Enter", "Space/Enter",
// "arrows", "Ctrl+Shift+D (Meta+Shift+D)": the keys one by one, as QKeySequence spells them; a
// scanner's burst is "scan".
QStringList expandKeys(QString column) {
    // Remarks in brackets go before the split, since a comma or an "or" inside one would otherwise
    // cut it into false keys. "Ctrl+Shift+D (Meta+Shift+D)" becomes "Ctrl+Shift+D", so the
    // alternative in brackets is not among the keys that must be pressed.
    column.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)")));
    QStringList out;
    // The item is taken by value so that it can be trimmed in place. "Ctrl+S or Ctrl+Enter, F8"
    // gives three items; the "or" needs white space on both sides, so letters inside a word do not
    // split it.
    for (QString item : column.split(QRegularExpression(QStringLiteral(",\\s*|\\s+or\\s+")), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        // A burst is a run of key presses and not one key, so a fixed word stands for it. The
        // table test leaves that word out when it checks that keys exist.
        if (item.startsWith(QStringLiteral("a scanner burst"))) {
            out << QStringLiteral("scan");
            continue;
        }
        if (item == QLatin1String("arrows")) {
            out << QStringLiteral("Up") << QStringLiteral("Down") << QStringLiteral("Left") << QStringLiteral("Right");
            continue;
        }
        // The first group is lazy so that an F before the number lands in the second group, and
        // the F of the upper bound is dropped. "F1 … F17" gives an empty prefix, "F", 1 and 17;
        // "Ctrl+1..6" gives "Ctrl+", no F, 1 and 6. Both two dots and the single ellipsis
        // character are accepted.
        static const QRegularExpression range(QStringLiteral("^(.*?)(F?)(\\d+)\\s*(?:\\.\\.|…)\\s*(?:F)?(\\d+)$"));
        if (const auto m = range.match(item); m.hasMatch()) {
            // Both ends are included: "Ctrl+1..3" yields Ctrl+1, Ctrl+2 and Ctrl+3. A range
            // written from high to low would yield nothing.
            for (int i = m.captured(3).toInt(); i <= m.captured(4).toInt(); ++i) out << m.captured(1) + m.captured(2) + QString::number(i);
            continue;
        }
        // What stands before the last plus is shared by the alternatives after it. For
        // "Ctrl+Shift+L/E" the prefix is "Ctrl+Shift+" and the rest is "L/E", which gives
        // Ctrl+Shift+L and Ctrl+Shift+E. Without a plus the index is -1, so the prefix is empty
        // and mid(0) takes the whole item, as in "Space/Enter".
        const int plus = int(item.lastIndexOf(QLatin1Char('+')));
        const QString prefix = plus >= 0 ? item.left(plus + 1) : QString();
        const QString last = item.mid(plus + 1);
        // The slash key itself, or keys that share their modifiers.
        if (last == QLatin1String("/")) {
            // This has to come before the split at slashes, which would find nothing on either
            // side of a lone slash and lose the key.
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
    // In Qt's spelling "Enter" is the key of the numeric keypad and "Return" the main one, so the
    // guide's word has to be replaced before parsing. The word boundaries keep the match to the
    // whole key name, also after a modifier: "Ctrl+Enter" becomes "Ctrl+Return".
    key.replace(QRegularExpression(QStringLiteral("\\bEnter\\b")), QStringLiteral("Return"));
    key.replace(QStringLiteral("PageUp"), QStringLiteral("PgUp")).replace(QStringLiteral("PageDown"), QStringLiteral("PgDown"));
    return QKeySequence(key);
}

// The rows of the table under the guide's heading of the keys.
QList<GuideKeyRow> guideKeyRows(const QString& markdown) {
    QList<GuideKeyRow> rows;
    // Without the heading the result is empty, the same as for a heading with no table after it;
    // the callers treat an empty list as a failure.
    const int start = int(markdown.indexOf(QStringLiteral("## Hot keys")));
    if (start < 0) return rows;
    for (const QString& line : markdown.mid(start).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|'))) {
            // Prose between the heading and the table is passed over while no row has been read.
            // After the first row, a line that does not start with a bar ends the table, so tables
            // further down the guide are not mixed in.
            if (!rows.isEmpty()) break;
            continue;
        }
        // The bars at both ends of a line give an empty cell on each side: "| debts | Ctrl+F |
        // search |" splits into five cells, with the page in cell 1 and the keys in cell 2. Fewer
        // than four cells means the line has no usable keys column.
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 4) continue;
        const QString where = cells[1].trimmed();
        // Drops the table's title row and the dashes under it. Neither adds to the rows, so they
        // do not count as the start of the table for the check above.
        if (where == QLatin1String("where") || where.startsWith(QLatin1String("---"))) continue;
        rows.push_back({where, expandKeys(cells[2].trimmed())});
    }
    return rows;
}

// Reads the guide from the source tree the tests were built from, so an edit of the guide takes
// effect without a rebuild. A file that cannot be opened gives an empty list, which the tests
// report through their own assertions. The text is decoded as UTF-8 because ranges may be written
// with the ellipsis character.
QList<GuideKeyRow> theGuidesRows() {
    QFile guide(QStringLiteral(TOVIX_SOURCE_DIR "/docs/user-guide.md"));
    if (!guide.open(QIODevice::ReadOnly)) return {};
    return guideKeyRows(QString::fromUtf8(guide.readAll()));
}

// Every key the guide gives `where`, in the guide's order.
QStringList keysOf(const QList<GuideKeyRow>& rows, const QString& where) {
    // A page may have several rows in the table; their keys are joined into one list. A page name
    // the table does not have gives an empty list, which pressAll turns into a failure.
    QStringList keys;
    for (const auto& row : rows) {
        if (row.where == where) keys << row.keys;
    }
    return keys;
}

// Guards the parser before the walkthroughs rely on it: first with fixed columns and their
// expected keys, then with the guide's real table. A misspelt key in the guide is caught here,
// without starting the program's window.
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
    // The columns are decoded as UTF-8 since one of them holds the ellipsis character. EXPECT is
    // used so that one wrong case does not hide the others.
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
            // A QKeySequence can hold several strokes in a row; a row's key has to be exactly one,
            // because pressKey sends the first stroke alone. A name Qt cannot read shows up here
            // or as an unknown key on the next check.
            EXPECT_EQ(sequence.count(), 1) << row.where.toStdString() << ": " << key.toStdString();
            EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << row.where.toStdString() << ": " << key.toStdString();
        }
    }
}

class GuideKeysWalkthrough : public walkthrough::ShellWalkthrough {
protected:
    // The guide is read after the base fixture is up. An ASSERT inside the base SetUp leaves just
    // that function, so the failure has to be asked for here; a fatal failure in SetUp also keeps
    // the test body from running.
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
        // The key is sent with its modifiers through the fixture's press and not to a chosen
        // widget, so the tests also notice when a page does not hold the keyboard focus.
        press(sequence[0].key(), sequence[0].keyboardModifiers());
        // A person's pace, past the scanner's gap, and what the key started played to its end.
        pumpEvents(150ms);
        settle();
    }

    // Presses every key the guide gives `where` through `checks`, each of which presses its key and
    // looks for what it does; a key of the guide without a check fails.
    void pressAll(const QString& where, const QStringList& order, const QHash<QString, std::function<void()>>& checks) {
        // An empty list means that the page was renamed or removed in the guide. It is fatal,
        // since otherwise both loops below would run over nothing and the test would pass without
        // pressing a key.
        const QStringList promised = keysOf(rows_, where);
        ASSERT_FALSE(promised.isEmpty()) << "the guide names the page " << where.toStdString();
        // EXPECT and not ASSERT, so one run names all the keys that lack a check. This loop looks
        // at `checks` alone; a new key of a page has to be added both to the hash and to the
        // `order` list to be pressed.
        for (const QString& key : promised) {
            EXPECT_TRUE(checks.contains(key)) << "the guide promises " << key.toStdString() << " on \"" << where.toStdString() << "\"; nothing here presses it";
        }
        // The caller's order is used because the hash has none of its own and the checks build on
        // each other. A key the guide does not promise is skipped even if a check for it exists.
        // Each promised key in `order` needs its entry in `checks`: value() gives an empty
        // function for a missing one, and calling that throws.
        for (const QString& key : order) {
            if (!promised.contains(key)) continue;
            // The checks are lambdas sharing helpers, so a failure's own position does not tell
            // which key was being tried. The trace adds the page and the key to each message.
            SCOPED_TRACE(where.toStdString() + ": " + key.toStdString());
            checks.value(key)();
            // An ASSERT in a check leaves only that lambda. Stopping here keeps the following keys
            // from being pressed on a page in an unexpected state, while a failed EXPECT lets the
            // rest go on.
            if (HasFatalFailure()) return;
        }
    }

    // Whether a message with `text` shows within a few seconds.
    bool told(const QString& text) {
        return waitUntil(
            [&] {
                // All widgets are searched and not one window's children, so the message is found
                // whichever window shows it. The bar has to be visible and the text equal to the
                // last character; a bar that is hidden but still exists does not count.
                for (QWidget* w : QApplication::allWidgets()) {
                    auto* bar = qobject_cast<AppFlashBar*>(w);
                    auto* label = bar && bar->isVisible() ? bar->findChild<QLabel*>(QStringLiteral("flashMessage")) : nullptr;
                    if (label && label->text() == text) return true;
                }
                return false;
            },
            5s);
    }


    // Filled once in SetUp and read by pressAll; an empty list does not get past SetUp.
    QList<GuideKeyRow> rows_;
};

// Walks the debts page through its list, filter and period, then through the sheets that open over
// it. The checks for Enter, Ctrl+E and Ctrl+S form a chain: the first leaves the details open, the
// second opens the edit from them, and the third saves and clears both away.
TEST_F(GuideKeysWalkthrough, TheDebtsPageDoesWhatItsKeysPromise) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("keys_debts"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("keys_debts"));
    if (HasFatalFailure()) return;
    // The debts come with the sync's next round (every 15 s), which runs now.
    test::runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
    auto* page = qobject_cast<clients_debt::ClientsDebtPage*>(openFromNavigation(QStringLiteral("MENU_CLIENTS"), QStringLiteral("MENU_CLIENT_DEBTS"), routes::clientsDebt));
    ASSERT_NE(page, nullptr);
    // Held by reference and read again by the lambdas at each poll, so that they see what the
    // bloc's state has become since. A copy taken here would keep the waits looking at the first
    // state.
    const auto& state = page->bloc()->state();
    ASSERT_TRUE(waitUntil([&] { return !state.debtsGroups.isEmpty() && state.getDebtsStatus != SubmissionStatus::inProgress; }, 30s));
    shot(QStringLiteral("keys_debts_page"));
    // Looks a sheet up by its object name at each call and keeps no pointer, since the sheets come
    // and go during the test. The checks take a null result to mean that the sheet is not on the
    // screen.
    const auto sheet = [this](const char* name) { return shown<QWidget>(QString::fromLatin1(name)); };
    const auto closeWithEscape = [&](const char* name) {
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return sheet(name) == nullptr; }, 5s)) << name << " closes on Escape";
    };
    // A filter without a status counts as "all", so Ctrl+1 passes whether the page stores that
    // status or clears the filter.
    const auto status = [&] { return state.filter.status.value_or(clients_debt::ClientDebtStatus::all); };
    const auto listed = [&] { return state.getDebtsStatus != SubmissionStatus::inProgress; };

    QHash<QString, std::function<void()>> checks;
    checks[QStringLiteral("Ctrl+F")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        EXPECT_EQ(keyboardTarget(), page->searchField()) << keyboardFocusName();
    };
    // From the search: the page's keys, not the field's editing keys.
    checks[QStringLiteral("Ctrl+L")] = [&] {
        pressKey(QStringLiteral("Ctrl+L"));
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }, 5s)) << "Ctrl+L opens the filter";
        shot(QStringLiteral("keys_debts_filter"));
        pressKey(QStringLiteral("Ctrl+L"));
        EXPECT_TRUE(waitUntil([&] { return page->filterPanel() == nullptr; }, 5s)) << "a second Ctrl+L closes it";
    };
    // Opens the filter itself, because the check for Ctrl+L before it ends with the filter closed.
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
    // The order below presses Alt+2 before Alt+1, so each of the two has to change the tab. Tabs
    // count from zero: Alt+2 is tab 1. The wait lets the new list load before the next key.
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
    // Stands in the order of the keys: Ctrl+i picks entry i - 1, so Ctrl+3 is expected to give
    // notPaid, the entry at index 2. Moving an entry changes what the test demands of a key.
    const clients_debt::ClientDebtStatus statuses[] = {clients_debt::ClientDebtStatus::all, clients_debt::ClientDebtStatus::overdue,
                                                       clients_debt::ClientDebtStatus::notPaid, clients_debt::ClientDebtStatus::fullyPaid,
                                                       clients_debt::ClientDebtStatus::partialPaid};
    for (int i = 5; i >= 1; --i) {
        // `i` is captured by value because the lambda runs from pressAll, long after this loop has
        // ended. The direction of the loop has no effect, as the hash keeps no order; what counts
        // is the list at the end, where Ctrl+1 comes last and puts the filter back to "all" for
        // the checks on paging and cards.
        checks[QStringLiteral("Ctrl+%1").arg(i)] = [&, i] {
            pressKey(QStringLiteral("Ctrl+%1").arg(i));
            EXPECT_EQ(int(status()), int(statuses[i - 1])) << "Ctrl+" << i << " picks its status";
            ASSERT_TRUE(waitUntil(listed, 10s));
        };
    }
    // The demo's debts fill one page: the keys keep to the pages there are.
    checks[QStringLiteral("PageDown")] = [&] {
        pressKey(QStringLiteral("PageDown"));
        // Written to hold for any amount of data, starting from page 1: with one page, or a count
        // of 0, the expected page is 1; with three pages max gives 3 and min gives 2.
        EXPECT_EQ(state.page, std::min(2, std::max(1, state.pageCount())));
    };
    checks[QStringLiteral("PageUp")] = [&] {
        pressKey(QStringLiteral("PageUp"));
        EXPECT_EQ(state.page, 1);
        // Enter and the arrows need cards to go to, so this waits for a list that is both loaded
        // and not empty.
        ASSERT_TRUE(waitUntil([&] { return listed() && !state.debtsGroups.isEmpty(); }, 10s));
    };
    // The arrows from anywhere on the page (here the page itself has the keys) reach the cards.
    for (const char* arrow : {"Down", "Up"}) {
        checks[QString::fromLatin1(arrow)] = [&, arrow] {
            // Takes the focus off the list first; otherwise the second arrow would start where the
            // first one had already brought the focus, and prove nothing about reaching the cards
            // from elsewhere.
            page->setFocus(Qt::OtherFocusReason);
            pressKey(QString::fromLatin1(arrow));
            EXPECT_TRUE(page->list()->hasFocus() && page->list()->currentIndex().isValid()) << arrow << " reaches the cards: " << keyboardFocusName();
        };
    }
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
        // A person types once the veil over the loading debt has gone.
        ASSERT_TRUE(waitUntil([&] {
            auto* veil = sheet("debtEditingSheet")->findChild<LoadingOverlayWidget*>(QStringLiteral("debtEditingVeil"));
            return veil && !veil->isLoading();
        },
                              10s));
        shot(QStringLiteral("keys_debts_edit"));
    };
    checks[QStringLiteral("Ctrl+S")] = [&] {
        ASSERT_NE(sheet("debtEditingSheet"), nullptr);
        pressKey(QStringLiteral("Ctrl+S"));
        EXPECT_TRUE(waitUntil([&] { return sheet("debtEditingSheet") == nullptr; }, 20s)) << "Ctrl+S saves and closes the edit";
        // Whatever is still open is closed, so the next check starts from the bare page. If the
        // save did not close the edit, the failure above is recorded and the edit is closed by
        // Escape; the details under it go the same way.
        if (sheet("debtEditingSheet")) closeWithEscape("debtEditingSheet");
        if (sheet("debtDetailsSheet")) closeWithEscape("debtDetailsSheet");
    };
    checks[QStringLiteral("Ctrl+P")] = [&] {
        // Waits for the last ModalRoute to be gone as well as the sheet itself: Ctrl+P has to
        // reach the page, and a route that is still closing could take the key.
        ASSERT_TRUE(waitUntil([&] { return sheet("debtDetailsSheet") == nullptr && page->window()->findChild<ModalRoute*>() == nullptr; }, 10s));
        // A debt that is still owed: a repaid one offers no repayment.
        auto* rows = page->list()->model();
        // An invalid index is refused first, since no card may be marked yet. A row passes when
        // its kind is 0 and its status is anything but fully paid, so partly paid and overdue
        // debts are accepted too.
        auto owed = [&](const QModelIndex& i) {
            return i.isValid() && rows->data(i, clients_debt::ClientDebtsModel::KindRole).toInt() == 0 &&
                   rows->data(i, clients_debt::ClientDebtsModel::StatusRole).toInt() != int(clients_debt::ClientDebtStatus::fullyPaid);
        };
        // The card already marked is kept if it is owed. Otherwise the mark moves down from row 0
        // and the test runs before each step: with row 0 refused and row 1 owed, the mark is set
        // to 0, then to 1, and the loop stops. If no row fits, it ends on the last one and the
        // assertion below reports it.
        for (int row = 0; !owed(page->list()->currentIndex()) && row < rows->rowCount(); ++row) page->list()->setCurrentIndex(rows->index(row, 0));
        ASSERT_TRUE(owed(page->list()->currentIndex())) << "a debt still owed is marked";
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
    // Ctrl+F comes first so that Ctrl+L is pressed with the search holding the focus. Enter,
    // Ctrl+E and Ctrl+S have to stay together in this order, and the repayments come after them,
    // when no sheet is open.
    pressAll(QStringLiteral("debts"),
             {QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+L"), QStringLiteral("Escape"), QStringLiteral("Ctrl+D"), QStringLiteral("Alt+2"), QStringLiteral("Alt+1"),
              QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+3"), QStringLiteral("Ctrl+4"), QStringLiteral("Ctrl+5"), QStringLiteral("Ctrl+1"),
              QStringLiteral("PageDown"), QStringLiteral("PageUp"), QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Enter"),
              QStringLiteral("Ctrl+E"), QStringLiteral("Ctrl+S"),
              QStringLiteral("Ctrl+P"), QStringLiteral("Ctrl+B")},
             checks);
}

// The sales history from the keyboard alone: from the search Down or Enter goes into the list,
// Enter opens the marked order, Space folds the marked day (also right after the period picker
// closed, when the picker's button must not take it).
TEST_F(GuideKeysWalkthrough, TheSalesHistoryDoesWhatItsKeysPromise) {
    // The export shows its folder through the desktop's opener: a stand-in that opens nothing.
    const QString bin = tempPath(QStringLiteral("bin"));
    // The folder has to exist before the script is written, as QFile creates the file but not its
    // folders.
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 0\n");
    // Closed before it is made executable, so the script's text is on the disk by the time
    // anything runs it. Without the execute permission a search through PATH would pass over it
    // and go on to the desktop's own opener.
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    test::ScopedEnv path("PATH", (bin + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("keys_sales"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("keys_sales"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales);
    all_sales::AllSalesPage* page = nullptr;
    // Does more than answer: it also sets `page` from the router at each call and makes it null
    // while another page is shown. That is why it stands first in the conditions that read `page`
    // after it; the && keeps them from using a null pointer.
    const auto loaded = [&] {
        page = qobject_cast<all_sales::AllSalesPage*>(router().currentPage());
        if (!page) return false;
        const auto& s = page->bloc()->state();
        return s.getOrdersStatus != SubmissionStatus::inProgress && !s.permissions.isEmpty();
    };
    ASSERT_TRUE(waitUntil(loaded, 15s));
    // The last two weeks, where the seeded sales lie: more than a page of them.
    const QDate today = ShopClock::today();
    // Both end days are counted whole, from midnight of the first to the last second of today.
    // With today the 20th, the period runs from the 5th at 0:00 to the 20th at 23:59:59.
    page->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    // Forty orders are asked for so that there is a second page, on which the checks for
    // Ctrl+Right and Ctrl+Left depend. More than one row means that the list holds something
    // besides the first day's header.
    ASSERT_TRUE(waitUntil([&] { return loaded() && page->bloc()->state().maxOrdersCount >= 40 && page->ordersModel()->rowCount() > 1; }, 15s));
    auto* view = page->ordersView();
    auto* model = page->ordersModel();
    // Gives -1 when nothing is marked, as an invalid index has that row.
    const auto marked = [&] { return view->currentIndex().row(); };
    const auto inList = [&] { return keyboardTarget() == view; };
    shot(QStringLiteral("keys_sales_page"));

    QHash<QString, std::function<void()>> checks;
    for (int i = 1; i <= 6; ++i) {
        checks[QStringLiteral("Ctrl+%1").arg(i)] = [&, i] {
            pressKey(QStringLiteral("Ctrl+%1").arg(i));
            // Tabs count from zero, so Ctrl+1 shows tab 0 and Ctrl+6 tab 5. Pressing Ctrl+1 after
            // the other five brings the first tab back for the export and the preview.
            EXPECT_EQ(page->shownTab(), i - 1);
            ASSERT_TRUE(waitUntil(loaded, 10s));
        };
    }
    checks[QStringLiteral("Ctrl+F")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        EXPECT_EQ(keyboardTarget(), page->searchBar()->field()->input()) << keyboardFocusName();
    };
    // Goes to the search first, so the result does not depend on where the check before it left
    // the focus. Row 0 is a day's header, as the check for Space finds, so the mark has to land on
    // a row that holds an order.
    checks[QStringLiteral("Down")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        pressKey(QStringLiteral("Down"));
        EXPECT_TRUE(inList()) << "Down from the search goes into the list: " << keyboardFocusName();
        EXPECT_NE(model->orderAt(marked()), nullptr) << "its first order marked";
    };
    checks[QStringLiteral("Enter")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        pressKey(QStringLiteral("Enter"));
        ASSERT_TRUE(inList()) << "Enter from the search goes into the list: " << keyboardFocusName();
        ASSERT_NE(model->orderAt(marked()), nullptr);
        pressKey(QStringLiteral("Enter"));
        ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() != nullptr; }, 10s)) << "a second Enter opens the order";
        // The sheet appears before its order is read; waiting for the order makes sure that Escape
        // closes a sheet that has finished loading.
        ASSERT_TRUE(waitUntil([&] { return orderRead() != nullptr; }, 10s)) << "the sheet has read the order";
        shot(QStringLiteral("keys_sales_order"));
        pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s));
        // The sheet's way out is played to its end before the next key, which it would take back.
        ASSERT_TRUE(waitUntil([&] { return page->window()->findChild<ModalRoute*>() == nullptr; }, 5s));
        EXPECT_TRUE(waitUntil(inList, 3s)) << "back in the list: " << keyboardFocusName();
    };
    checks[QStringLiteral("Ctrl+D")] = [&] {
        pressKey(QStringLiteral("Ctrl+D"));
        ASSERT_TRUE(waitUntil([&] { return shown<all_sales::SelectDateRange>() != nullptr; }, 5s)) << "Ctrl+D opens the period";
        // The picker is there as soon as it is found, but it may still be opening; it is given
        // time to come to rest before Escape is sent.
        settle();
        pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return shown<all_sales::SelectDateRange>() == nullptr; }, 5s)) << "Escape closes it: the keys are at " << keyboardFocusName();
    };
    // The day's header is marked by the arrows and Space folds it (never the period picker's button).
    checks[QStringLiteral("Space")] = [&] {
        pressKey(QStringLiteral("Ctrl+F"));
        pressKey(QStringLiteral("Down"));
        pressKey(QStringLiteral("Up"));
        ASSERT_EQ(marked(), 0) << "the first day's header";
        // The count before folding serves twice: fewer rows prove that the day closed, and the
        // same number again proves that all its orders came back. The second Space also leaves the
        // list unfolded for the following checks.
        const int rows = model->rowCount();
        pressKey(QStringLiteral("Space"));
        EXPECT_TRUE(waitUntil([&] { return model->rowCount() < rows; }, 3s)) << "Space folds the day";
        EXPECT_EQ(shown<all_sales::SelectDateRange>(), nullptr) << "and opens no period picker";
        pressKey(QStringLiteral("Space"));
        EXPECT_TRUE(waitUntil([&] { return model->rowCount() == rows; }, 3s)) << "and opens it again";
    };
    checks[QStringLiteral("Ctrl+L")] = [&] {
        pressKey(QStringLiteral("Ctrl+L"));
        ASSERT_TRUE(waitUntil([&] { return page->isFilterOpen(); }, 5s)) << "Ctrl+L opens the filter";
        pressKey(QStringLiteral("Ctrl+L"));
        EXPECT_TRUE(waitUntil([&] { return !page->isFilterOpen(); }, 5s));
    };
    checks[QStringLiteral("Ctrl+Right")] = [&] {
        // With a single page the key would have nowhere to go, and the wait below would fail
        // without saying why. The check ends on page 2, which is where Ctrl+Left has to start.
        ASSERT_GT(page->pager()->totalPages(), 1);
        pressKey(QStringLiteral("Ctrl+Right"));
        EXPECT_TRUE(waitUntil([&] { return loaded() && page->bloc()->state().page == 2; }, 10s));
    };
    checks[QStringLiteral("Ctrl+Left")] = [&] {
        pressKey(QStringLiteral("Ctrl+Left"));
        EXPECT_TRUE(waitUntil([&] { return loaded() && page->bloc()->state().page == 1; }, 10s));
    };
    checks[QStringLiteral("Ctrl+E")] = [&] {
        pressKey(QStringLiteral("Ctrl+E"));
        // The path is empty until an export has been written, so this wait relies on no earlier
        // export in the test; a path left by one would satisfy it at once.
        EXPECT_TRUE(waitUntil([&] { return !page->bloc()->lastExportPath().isEmpty(); }, 20s)) << "the spreadsheet is written";
    };
    checks[QStringLiteral("Ctrl+P")] = [&] {
        pressKey(QStringLiteral("Ctrl+P"));
        ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() != nullptr; }, 10s)) << "Ctrl+P previews the report";
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() == nullptr; }, 5s));
    };
    // Ctrl+D comes first so that the keys after it are tried with the picker just closed.
    // Ctrl+Right has to precede Ctrl+Left, and the tabs end with Ctrl+1.
    pressAll(QStringLiteral("sales history"),
             {QStringLiteral("Ctrl+D"), QStringLiteral("Ctrl+F"), QStringLiteral("Down"), QStringLiteral("Enter"), QStringLiteral("Space"), QStringLiteral("Ctrl+L"),
              QStringLiteral("Ctrl+Right"), QStringLiteral("Ctrl+Left"), QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+3"), QStringLiteral("Ctrl+4"),
              QStringLiteral("Ctrl+5"), QStringLiteral("Ctrl+6"), QStringLiteral("Ctrl+1"), QStringLiteral("Ctrl+E"), QStringLiteral("Ctrl+P")},
             checks);
}

// The return sheet from the keyboard alone, as it opens over the return search: the keys are on
// its lines at once, none of them reaches the search under it, and part of a line goes back by
// Left and Right.
TEST_F(GuideKeysWalkthrough, TheReturnSheetDoesWhatItsKeysPromise) {
    new_sale::NewSalePage* sale = nullptr;
    // The helper hands the page back through `sale`. Its failures are fatal only inside the
    // helper, so the macro is needed to stop this test before a null page is used.
    ASSERT_NO_FATAL_FAILURE(signedInOn(QStringLiteral("keys_return"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, sale));
    // The return is added to an open order, so the test waits until the sale has one.
    ASSERT_TRUE(waitUntil([&] { return sale->bloc()->state().order.orderId.has_value(); }, 15s));
    window_.activateWindow();
    auto* returns = sale->findChild<QAbstractButton*>(QStringLiteral("sale_return_button"));
    ASSERT_NE(returns, nullptr);
    QTest::mouseClick(returns, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() != nullptr; }, 10s));
    auto* search = shown<return_exchange::ReturnExchangePage>();
    ASSERT_TRUE(waitUntil([&] { return !search->bloc()->state().orders.isEmpty(); }, 15s));
    // The seeded sale of a line partly returned already: the line left and the returned one.
    auto* input = search->searchBar()->field()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("DEMO-1"));
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = search->bloc()->state();
        // The typed text and the first result are both asked for: the search can already hold the
        // new text while the list still shows the old orders. Row 0, opened below, is then surely
        // DEMO-1.
        return s.search == QStringLiteral("DEMO-1") && !s.orders.isEmpty() && s.orders.first().orderNumber == QStringLiteral("DEMO-1");
    },
                          10s));
    search->list()->setFocus();
    search->list()->setCurrentIndex(search->list()->model()->index(0, 0));
    pressKey(QStringLiteral("Enter"));
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() != nullptr; }, 10s));
    auto* sheet = shown<return_exchange::ReturnOrderPage>();
    // Two rows are needed for the Down key to have somewhere to go, and the order must be read
    // before the lines mean anything.
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().getOrderStatus != SubmissionStatus::inProgress && sheet->lines()->model()->rowCount() >= 2; }, 10s));
    // The test does not set the focus here; the sheet has to take it by itself when it opens.
    ASSERT_TRUE(waitUntil([&] { return keyboardTarget() == sheet->lines(); }, 5s)) << "the keys are on the lines: " << keyboardFocusName();
    shot(QStringLiteral("keys_return_sheet"));
    const auto marked = [&] { return sheet->lines()->currentIndex().row(); };
    const auto chosen = [&] { return sheet->bloc()->state().itemSelection.size(); };
    // The cast is not checked at run time: the view's model has to be a LineRowsModel itself, so
    // putting a proxy model between them would break these helpers.
    const auto* rows = static_cast<const return_exchange::LineRowsModel*>(sheet->lines()->model());
    const auto ticked = [&](int at) {
        const auto* line = rows->rowAt(at);
        return line && line->checked;
    };
    // What of the first line is chosen to return: none, part of it or all that is left.
    const auto taken = [&]() -> double {
        const auto* line = rows->rowAt(0);
        if (!line || !line->checked) return 0;
        return line->part.value_or(line->quantity);
    };
    // Read before any key is pressed and kept as a plain number, so the later checks compare with
    // the original amount and not with what is chosen at the time.
    const double left = rows->rowAt(0)->quantity;
    ASSERT_GE(left, 2.0) << "the seeded sale's first line has pieces enough for a part of it";
    // Remembered so that the last check can show that the arrows pressed in the sheet did not move
    // the mark in the search behind it.
    const int searchMarked = search->list()->currentIndex().row();

    QHash<QString, std::function<void()>> checks;
    checks[QStringLiteral("Down")] = [&] {
        const int from = marked();
        pressKey(QStringLiteral("Down"));
        EXPECT_EQ(marked(), from + 1) << "Down moves along the lines";
    };
    checks[QStringLiteral("Up")] = [&] {
        pressKey(QStringLiteral("Up"));
        EXPECT_EQ(marked(), 0);
    };
    checks[QStringLiteral("Space")] = [&] {
        pressKey(QStringLiteral("Space"));
        EXPECT_TRUE(waitUntil([&] { return ticked(0); }, 3s)) << "Space ticks the marked line";
        pressKey(QStringLiteral("Space"));
        EXPECT_TRUE(waitUntil([&] { return !ticked(0); }, 3s)) << "and a second Space unticks it";
    };
    checks[QStringLiteral("Enter")] = [&] {
        pressKey(QStringLiteral("Enter"));
        EXPECT_TRUE(waitUntil([&] { return ticked(0); }, 3s)) << "Enter ticks it too";
        pressKey(QStringLiteral("Enter"));
        EXPECT_TRUE(waitUntil([&] { return !ticked(0); }, 3s));
    };
    // Leaves the lines ticked in full, which is the starting point of the check for Left.
    checks[QStringLiteral("Ctrl+A")] = [&] {
        ASSERT_EQ(chosen(), 0);
        pressKey(QStringLiteral("Ctrl+A"));
        EXPECT_TRUE(waitUntil([&] { return chosen() >= 1 && ticked(0); }, 3s)) << "Ctrl+A ticks every line";
        EXPECT_TRUE(sheet->selectAll()->isChecked());
        shot(QStringLiteral("keys_return_all"));
    };
    // After Ctrl+A: one less of the whole line, then none, and never below none.
    checks[QStringLiteral("Left")] = [&] {
        ASSERT_EQ(marked(), 0);
        ASSERT_EQ(taken(), left);
        pressKey(QStringLiteral("Left"));
        EXPECT_TRUE(waitUntil([&] { return taken() == left - 1; }, 3s)) << "Left takes one piece less: " << taken();
        EXPECT_TRUE(rows->data(rows->index(0, 0), return_exchange::LineRowsModel::QuantityRole).toString().contains(QStringLiteral(" / ")))
            << "the line shows the part of it";
        // One press more than is needed, to show that the count stops at none. With 3 left, the
        // press above gives 2; these three give 1, 0 and again 0.
        for (int i = 1; i <= int(left); ++i) pressKey(QStringLiteral("Left"));
        EXPECT_TRUE(waitUntil([&] { return !ticked(0); }, 3s)) << "down to none, the line is left out";
        EXPECT_EQ(marked(), 0) << "Left does not move along the lines";
    };
    // Up to all that is left and no further, then back to one piece for the return.
    checks[QStringLiteral("Right")] = [&] {
        pressKey(QStringLiteral("Right"));
        EXPECT_TRUE(waitUntil([&] { return taken() == 1; }, 3s)) << "Right takes one piece: " << taken();
        // Begins from none, where Left ended. With 3 left, the first press gives 1 and these three
        // give 2, 3 and again 3, so the last one tests the upper limit. The two Lefts after that
        // bring it back to 1, the amount Ctrl+Enter then expects in the sale.
        for (int i = 1; i <= int(left); ++i) pressKey(QStringLiteral("Right"));
        EXPECT_TRUE(waitUntil([&] { return taken() == left; }, 3s)) << "never more than is left: " << taken();
        for (int i = 1; i < int(left); ++i) pressKey(QStringLiteral("Left"));
        EXPECT_TRUE(waitUntil([&] { return taken() == 1; }, 3s));
        EXPECT_EQ(marked(), 0);
        shot(QStringLiteral("keys_return_part"));
    };
    checks[QStringLiteral("Ctrl+Enter")] = [&] {
        EXPECT_EQ(search->list()->currentIndex().row(), searchMarked) << "no key reached the search under the sheet";
        EXPECT_TRUE(sale->bloc()->state().order.items.isEmpty() && sale->bloc()->state().returnItems.isEmpty()) << "nor the sale";
        // Counted before the key, because the return sheet and its bloc may be gone once the lines
        // have been handed over. For the same reason `sheet` and `search` are not used after the
        // press.
        const auto lines = chosen();
        pressKey(QStringLiteral("Ctrl+Enter"));
        EXPECT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr && sale->bloc()->state().returnItems.size() == lines; }, 10s))
            << "the ticked lines go to the sale's return";
        const auto& back = sale->bloc()->state().returnItems;
        ASSERT_FALSE(back.isEmpty());
        // The first entry is compared with the one piece that the check for Right left chosen; a
        // missing value reads as 0 and fails.
        EXPECT_EQ(back.begin()->second.returnedMeasurementValue.value_or(0).toDouble(), 1.0) << "one piece of the line goes back";
        shot(QStringLiteral("keys_return_in_sale"));
    };
    pressAll(QStringLiteral("return sheet"),
             {QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Space"), QStringLiteral("Enter"), QStringLiteral("Ctrl+A"), QStringLiteral("Left"),
              QStringLiteral("Right"), QStringLiteral("Ctrl+Enter")},
             checks);
}

// The grocery favourites editor by keys: a cell is marked and moved by the arrows, its tile moved
// by Ctrl+arrows and removed by Delete, and a search result added by Enter; nothing is stored
// before "Apply", so Escape leaves the favourites as they were.
TEST_F(GuideKeysWalkthrough, TheFavouritesEditorDoesWhatItsKeysPromise) {
    new_sale::NewSalePage* sale = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(QStringLiteral("keys_favourites"), QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, sale));
    grocery::GrocerySaleModule* module = nullptr;
    // The module is looked for again at each poll and assigned inside the condition, so the
    // pointer is set as soon as the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (module = sale->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    // Moving and deleting need several tiles: with three, one can change places and another can be
    // removed while a cell is still left to be marked.
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().favorites.size() >= 3; }, 15s));
    // A copy, not a reference, so it still holds the old favourites when they are compared after
    // the editor is closed.
    const auto stored = module->bloc()->state().favorites;
    window_.activateWindow();
    // The editor opens from the grid's last cell.
    auto* products = module->productsPart()->grid();
    // The cell that opens the editor follows the favourites, so its row is the row count less one.
    const int edit = module->productsPart()->model()->rowCount() - 1;
    // Item views take the mouse on their viewport, and visualRect is given in the viewport's
    // coordinates, so the click has to be sent there and not to the grid itself.
    QTest::mouseClick(products->viewport(), Qt::LeftButton, {}, products->visualRect(products->model()->index(edit, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return module->leftPage() == grocery::GrocerySaleModule::favoritesEditor && module->bookmarkEdit()->state().isEditing; }, 5s));
    auto* grid = module->bookmarksEditor()->grid();
    ASSERT_TRUE(waitUntil([&] { return keyboardTarget() == grid && grid->currentIndex().isValid(); }, 5s))
        << "the cells have the keys, one of them marked: " << keyboardFocusName();
    const auto cell = [&] { return grid->currentIndex().row(); };
    // The ids of the editor's working list in the order of its tiles, not the stored favourites.
    // Comparing two such lists shows a move as well as an addition or a removal.
    const auto working = [&] {
        QStringList ids;
        for (const auto& f : module->bookmarkEdit()->state().favorites) ids << f.entityId;
        return ids;
    };
    shot(QStringLiteral("keys_favourites_editor"));

    QHash<QString, std::function<void()>> checks;
    checks[QStringLiteral("Right")] = [&] {
        const int from = cell();
        pressKey(QStringLiteral("Right"));
        EXPECT_EQ(cell(), from + 1);
    };
    checks[QStringLiteral("Left")] = [&] {
        const int from = cell();
        pressKey(QStringLiteral("Left"));
        EXPECT_EQ(cell(), from - 1);
    };
    checks[QStringLiteral("Down")] = [&] {
        const int from = cell();
        pressKey(QStringLiteral("Down"));
        EXPECT_GT(cell(), from) << "Down marks the cell below";
    };
    // Right and Left cancel each other out and Down is undone here, so the mark is back on cell 0.
    // The checks that move and delete a tile count on that.
    checks[QStringLiteral("Up")] = [&] {
        pressKey(QStringLiteral("Up"));
        EXPECT_EQ(cell(), 0);
    };
    checks[QStringLiteral("Ctrl+Right")] = [&] {
        const QStringList before = working();
        pressKey(QStringLiteral("Ctrl+Right"));
        ASSERT_TRUE(waitUntil([&] { return working() != before; }, 3s)) << "Ctrl+Right moves the tile";
        // With tiles A, B, C the move gives B, A, C: the tile that was at 0 is now at 1, and the
        // mark has gone with it. value() gives an empty string for an index out of range, so a
        // list that is too short fails the comparison and does not crash.
        EXPECT_EQ(working().value(1), before.value(0));
        EXPECT_EQ(cell(), 1) << "the moved tile stays marked";
        shot(QStringLiteral("keys_favourites_moved"));
    };
    checks[QStringLiteral("Ctrl+Left")] = [&] {
        const QStringList before = working();
        pressKey(QStringLiteral("Ctrl+Left"));
        ASSERT_TRUE(waitUntil([&] { return working() != before; }, 3s)) << "Ctrl+Left moves it back";
        // Undoes the move before it: from B, A, C back to A, B, C, so the tile that was at 1 is at
        // 0 again and the mark with it.
        EXPECT_EQ(working().value(0), before.value(1));
        EXPECT_EQ(cell(), 0);
    };
    checks[QStringLiteral("Delete")] = [&] {
        const auto before = working().size();
        pressKey(QStringLiteral("Delete"));
        ASSERT_TRUE(waitUntil([&] { return working().size() == before - 1; }, 3s)) << "Delete removes the marked tile";
        // The next key needs a marked cell, so the mark must pass to another one when its tile
        // goes.
        EXPECT_TRUE(grid->currentIndex().isValid()) << "a cell stays marked";
    };
    // A result of the search page beside the editor: Return goes from the field to the results,
    // Enter adds the marked one.
    checks[QStringLiteral("Enter")] = [&] {
        auto* search = module->bookmarksSearch();
        QTest::mouseClick(search->field(), Qt::LeftButton);
        QTest::keyClicks(search->field(), QStringLiteral("478"));
        ASSERT_TRUE(waitUntil([&] { return search->results()->model() && search->results()->model()->rowCount() > 0; }, 10s));
        pressKey(QStringLiteral("Enter"));
        ASSERT_TRUE(waitUntil([&] { return keyboardTarget() == search->results(); }, 3s)) << keyboardFocusName();
        const QStringList before = working();
        pressKey(QStringLiteral("Enter"));
        // Any change of the list is accepted, because the marked result may already be among the
        // favourites, and then Enter takes it out.
        EXPECT_TRUE(waitUntil([&] { return working() != before; }, 5s)) << "Enter adds (or takes back) the marked result";
    };
    pressAll(QStringLiteral("favourites editor"),
             {QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Ctrl+Right"), QStringLiteral("Ctrl+Left"),
              QStringLiteral("Delete"), QStringLiteral("Enter")},
             checks);
    // Left without "Apply": the stored favourites are as they were.
    grid->setFocus();
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return module->leftPage() == grocery::GrocerySaleModule::products; }, 5s));
    EXPECT_EQ(module->bloc()->state().favorites.size(), stored.size());
}

// Covers the two keys of the equipment page. The printer's folder is set in the environment before
// the sign-in, so it is in place before anything in the signed-in program can look for it.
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
    // A key pressed while the page is still reading its printers could be refused or mixed up with
    // that work, so the page has to be idle and its preview ready.
    ASSERT_TRUE(waitUntil([&] { return !state.isBusy() && state.preview.has_value(); }, 15s));
    QHash<QString, std::function<void()>> checks;
    // Without a click on the page first: the keys are the page's from the menu on.
    checks[QStringLiteral("F5")] = [&] {
        // Both are noted before the key, since the wait for the message can last seconds and the
        // focus may have moved by then. They go into the failure text, to tell a key that went
        // elsewhere from a page that was busy.
        const std::string focusBefore = keyboardFocusName();
        const bool busyBefore = state.isBusy();
        pressKey(QStringLiteral("F5"));
        EXPECT_TRUE(told(tovix::tr(QStringLiteral("PRINT_PRINTERS_REFRESHED")))) << "F5 reads the printers again and says so; the keys were at " << focusBefore
                                                                                 << (busyBefore ? ", the page busy" : "") << ", active window "
                                                                                 << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        // Ctrl+P comes next, and it should meet an idle page.
        ASSERT_TRUE(waitUntil([&] { return !state.isBusy(); }, 15s));
        shot(QStringLiteral("keys_equipment_refreshed"));
    };
    checks[QStringLiteral("Ctrl+P")] = [&] {
        // The test receipt needs a chosen receipt printer; without one the failure is reported
        // here and not as a key that did nothing.
        ASSERT_TRUE(state.receiptPrinterUrl.has_value());
        pressKey(QStringLiteral("Ctrl+P"));
        EXPECT_TRUE(waitUntil([&] { return state.isPrinting; }, 3s)) << "Ctrl+P prints the test receipt";
        ASSERT_TRUE(waitUntil([&] { return !state.isBusy(); }, 15s));
    };
    pressAll(QStringLiteral("equipment"), {QStringLiteral("F5"), QStringLiteral("Ctrl+P")}, checks);
}

}  // namespace
}  // namespace tovix::app
