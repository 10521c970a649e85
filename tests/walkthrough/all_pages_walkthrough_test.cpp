// Every page of the side menu, for every role that may open it, and every sheet, dialog and panel
// the page lays over itself, opened and left as a person does: the pages come from the program's
// own routes and menu, the sheets from the pages' own table of them (page_sheets.h), so a page or
// a sheet added there is walked here without a change. On the shops' screens each step looks at
// what a person sees: nothing past the window, the last row of each list within reach, no word of
// a text cut.

#include "walkthrough_fixture.h"

#include "app/route/page_sheets.h"
#include "core/shared_ui/elided_label.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace tovix::app::all_pages {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using walkthrough::ShellWalkthrough;

// Lets events run until `condition` holds or the time is up; the caller judges the outcome (a
// sheet a role may not open, a known fault), so a time-out alone fails nothing.
bool reached(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > test::patient(limit).count()) return false;
        pumpEvents(5ms);
    }
    return true;
}

struct Role {
    const char* name;
    const char* phone;
    const char* secret;
};

const Role kAdministrator{"administrator", "901112233", "demo1234"};
const Role kCashier{"cashier", "902223344", "kassa1234"};
const Role kSeniorCashier{"senior_cashier", "903334455", "kassa5678"};
const Role kStockKeeper{"stock_keeper", "904445566", "sklad1234"};

// Faults of the keys' way back to the page that are being mended on their own: while one shows,
// the walk notes it and the test ends as skipped with its reason; once it no longer shows, the
// walk fails so that its line here goes.
const std::map<QString, QString>& knownFaults() {
    static const std::map<QString, QString> faults = {};
    return faults;
}

// Where a letter typed on a page goes: into a text field of the page, or nowhere; never to a
// sheet it opens or to another page.
const QList<Qt::Key> kLetter = {Qt::Key_Q};

class AllPagesWalkthrough : public ShellWalkthrough {
protected:
    // A check of a fault that may be one of the known ones.
    void expectOrKnown(const QString& id, bool holds, const std::string& what) {
        const bool known = knownFaults().count(id) > 0;
        if (holds) {
            if (known) knownChecked_ << id;
            return;
        }
        if (!known) {
            ADD_FAILURE() << what;
            return;
        }
        std::cout << "[ KNOWN FAULT ] " << id.toStdString() << ": " << knownFaults().at(id).toStdString() << " (" << what << ")" << std::endl;
        if (!knownSeen_.contains(id)) knownSeen_ << id;
    }
    // Ends a walk that met known faults as skipped, unless something else failed; a known fault
    // the walk checked and never met is noted, its line above to go once mended.
    void reportKnownFaults() {
        for (const QString& id : knownChecked_) {
            // Some show only on a real X server: a note, not a failure, where this run missed it.
            if (!knownSeen_.contains(id)) std::cout << "[ KNOWN FAULT NOT MET ] " << id.toStdString() << std::endl;
        }
        if (knownSeen_.isEmpty() || HasFailure()) return;
        QStringList reasons;
        for (const QString& id : knownSeen_) reasons << id + QStringLiteral(": ") + knownFaults().at(id);
        GTEST_SKIP() << "known faults: " << reasons.join(QStringLiteral("; ")).toStdString();
    }
    // A step only the administrator, who holds every right, must get through: another role may
    // lack the right to it, and the walk notes that it did not open there.
    void expectForEveryRight(bool holds, const std::string& what) {
        if (holds) return;
        if (everyRight_) {
            ADD_FAILURE() << what;
            return;
        }
        std::cout << "[ NOT FOR THIS ROLE ] " << what << std::endl;
    }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keyToTheFocusWindow(key, modifiers);
        // A person's pace, past the scanner's gap: a key a scanner listener holds has gone on
        // before the next one. The others it never holds.
        EXPECT_TRUE(reached([] { return !scannerHoldsAKey(); })) << "the scanner listener hands the key on";
        settle();
    }

    // A condition that holds once the program has done what the last step started: no fade or
    // slide runs, no database or background job is queued or running, and no request reached the
    // server, for `quiet` on end. What a person waits for before deciding that a key or a click
    // did nothing, rather than for a fixed time.
    std::function<bool()> atRest(std::chrono::milliseconds quiet = 250ms) {
        auto db = getIt().get<TovixSqliteDatabase>();
        auto calm = std::make_shared<QElapsedTimer>();
        calm->start();
        auto requests = std::make_shared<int>(server_->requestCount());
        return [this, db, calm, requests, quiet] {
            const int now = server_->requestCount();
            if (now != *requests || db->jobsInFlight() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0 || test::animationsRunning()) {
                *requests = now;
                calm->restart();
                return false;
            }
            return calm->elapsed() >= test::patient(quiet).count();
        };
    }
    void pressSequence(const QKeySequence& sequence) {
        ASSERT_EQ(sequence.count(), 1);
        pressKey(sequence[0].key(), sequence[0].keyboardModifiers());
    }

    // The widget of that name shown now, over the page or on it.
    QWidget* shownNamed(const QString& name) { return name.isEmpty() ? nullptr : shown<QWidget>(name); }
    // The first shown widget of that name inside the current page.
    QWidget* onThePage(const QString& name, const QString& over = {}) {
        QWidget* page = over.isEmpty() ? router().currentPage() : shownNamed(over);
        if (!page) return nullptr;
        for (QWidget* w : page->findChildren<QWidget*>(name)) {
            if (w->isVisible()) return w;
        }
        return nullptr;
    }
    // The widget the keys reach lies on a sheet over the page rather than on the page.
    bool keysOnAnOverlay() {
        if (QApplication::activePopupWidget()) return true;
        QWidget* focused = keyboardTarget();
        if (!focused) return false;
        return ModalRoute::of(focused) != nullptr || focused->window() != pageWindow();
    }

    // What a person sees of the page, beyond what the layout check reads: every widget shown lies
    // inside the window, each list shows a row and reaches its last, each table shows its columns
    // whole, and no word of a wrapped text is cut.
    void lookAtThePage(const QString& step, QWidget* sheet = nullptr) {
        settle();
        QWidget* page = sheet ? sheet : router().currentPage();
        ASSERT_NE(page, nullptr) << step.toStdString();
        // A sheet of a window of its own is placed by the layout check.
        const bool inThePages = !sheet || sheet->window() == pageWindow() || sheet->window() == &window_;
        const QRect window = window_.rect().adjusted(-1, -1, 1, 1);
        // A list scrolled below lets events run, and a page that renders again then deletes the
        // widgets it replaces: each is looked at only while it lives.
        QList<QPointer<QWidget>> widgets;
        for (QWidget* w : page->findChildren<QWidget*>()) widgets << w;
        for (const QPointer<QWidget>& w : widgets) {
            if (!w || !w->isVisible() || w->visibleRegion().isEmpty() || (w->isWindow() && w != sheet)) continue;
            // What the scroll areas around it show of it: the rest lies past an area's edge by design.
            QRect shownAt = inThePages ? placeInWindow(w) : QRect();
            for (QWidget* p = w->parentWidget(); inThePages && p && p != page; p = p->parentWidget()) {
                auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
                if (area && area->viewport() == p) shownAt &= placeInWindow(p);
            }
            if (inThePages && shownAt.isEmpty()) continue;
            if (inThePages && !window.contains(shownAt) && !faultsSeen_.contains(describe(w))) {
                faultsSeen_ << describe(w);
                ADD_FAILURE() << step.toStdString() << ": " << describe(w).toStdString() << " shows at " << shownAt.x() << "," << shownAt.y() << " "
                              << shownAt.width() << "x" << shownAt.height() << ", past the window's " << window_.width() << "x" << window_.height();
            }
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(view)) lookAtTheList(step, view);
            if (auto* label = qobject_cast<QLabel*>(w)) lookAtTheWords(step, label);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) lookAtTheChoice(step, edit);
        }
    }
    // Where `w` shows in the window: through the pages (scaled where the window is narrow), or
    // laid over them in the window itself; the window's own rectangle for a window of its own.
    QRect placeInWindow(QWidget* w) {
        ScalingBox& box = startup_->rootView()->scalingBox();
        if (box.child() && box.child()->isAncestorOf(w)) return shownRect(w);
        if (window_.isAncestorOf(w)) return QRect(w->mapTo(&window_, QPoint(0, 0)), w->size());
        if (w->window()->graphicsProxyWidget()) {
            return QRect(windowPointOf(w, QPoint(0, 0)).second, windowPointOf(w, QPoint(w->width() - 1, w->height() - 1)).second);
        }
        return QRect(w->mapToGlobal(QPoint(0, 0)) - window_.mapToGlobal(QPoint(0, 0)), w->size());
    }
    static QString describe(const QWidget* w) {
        QString path;
        for (const QWidget* p = w; p; p = p->parentWidget()) {
            if (!p->objectName().isEmpty()) {
                path = p->objectName();
                break;
            }
        }
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text().left(40);
        return QStringLiteral("%1 '%2' in '%3' \"%4\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), path, text);
    }
    // A list with rows shows at least one whole, lets its last be scrolled to, and a table's
    // columns end inside its view unless it scrolls sideways.
    void lookAtTheList(const QString& step, QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() == 0 || view->viewport()->height() <= 0) return;
        const QString name = describe(view);
        const auto fail = [&](const std::string& what) {
            if (faultsSeen_.contains(name + QString::fromStdString(what))) return;
            faultsSeen_ << name + QString::fromStdString(what);
            ADD_FAILURE() << step.toStdString() << ": " << name.toStdString() << " " << what;
        };
        const QRect viewport = view->viewport()->rect();
        const QRect first = view->visualRect(model->index(0, 0));
        if (!viewport.intersects(first) || viewport.height() < std::min(first.height(), 24)) fail("shows none of its rows");
        // The view's part of the window, not only of its parent.
        const QRect viewportShown = placeInWindow(view->viewport()).intersected(window_.rect());
        if (viewportShown.height() < std::min(first.height(), 24)) fail("shows no row inside the window");
        const int value = view->verticalScrollBar()->value();
        const QPointer<QAbstractItemView> alive(view);
        const QPointer<QAbstractItemModel> rows(model);
        view->scrollToBottom();
        QCoreApplication::processEvents();
        if (!alive || !rows || view->model() != model || model->rowCount() == 0) return;  // rendered anew meanwhile
        const QRect last = view->visualRect(model->index(model->rowCount() - 1, 0));
        if (!viewport.intersects(last)) fail("never brings its last row into view");
        // Where no scroll area of the page moves the list, the window shows where it ends.
        bool scrolled = false;
        for (QWidget* p = view->parentWidget(); p && !scrolled; p = p->parentWidget()) scrolled = qobject_cast<QAbstractScrollArea*>(p) != nullptr;
        if (!scrolled && viewport.intersects(last)) {
            const QRect lastShown = placeInWindow(view->viewport());
            const int bottom = lastShown.top() + int(std::min(last.bottom(), viewport.bottom()) * double(lastShown.height()) / std::max(1, viewport.height()));
            if (bottom > window_.height() + 1) fail("ends below the window's edge, its last row out of reach");
        }
        view->verticalScrollBar()->setValue(value);
        if (auto* lines = qobject_cast<grocery::CartLineDelegate*>(view->itemDelegate())) lookAtTheCartLines(step, view, lines);
        if (auto* table = qobject_cast<QTableView*>(view)) {
            QHeaderView* header = table->horizontalHeader();
            // What moves the columns sideways: the table's own bar, or a bar of the page that
            // follows it; a person reaches it only inside the window.
            const QScrollBar* own = table->horizontalScrollBar();
            QScrollBar* sideways = nullptr;
            for (QScrollBar* bar : router().currentPage()->findChildren<QScrollBar*>()) {
                if (sideways || !bar->isVisible() || bar->orientation() != Qt::Horizontal || own->maximum() <= own->minimum()) continue;
                if (bar == own || (bar->maximum() == own->maximum() && bar->value() == own->value())) sideways = bar;
            }
            const bool scrolls = sideways != nullptr;
            if (sideways && !window_.rect().adjusted(-1, -1, 1, 1).contains(placeInWindow(sideways)))
                fail("moves its columns sideways by a bar outside the window");
            if (header && header->isVisible() && !scrolls && header->length() > table->viewport()->width() + 1)
                fail("cuts its last columns at its right edge (" + std::to_string(header->length()) + " px of columns in " +
                     std::to_string(table->viewport()->width()) + ")");
        }
    }
    // A quick sale's line card shows its product's name whole, and its SKU and barcode whole on
    // up to two lines, where the figures beside them leave the room.
    void lookAtTheCartLines(const QString& step, QAbstractItemView* view, grocery::CartLineDelegate* delegate) {
        const auto* model = qobject_cast<const grocery::CartLinesModel*>(view->model());
        if (!model) return;
        for (int i = 0; i < model->rowCount(); ++i) {
            const grocery::CartRow& row = model->row(i);
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.rect = view->visualRect(model->index(i, 0));
            const auto rects = grocery::CartLineDelegate::textRects(option, row, delegate->currency());
            QFont nameFont = view->font();
            nameFont.setPixelSize(15);
            nameFont.setBold(true);
            QFont codesFont = view->font();
            codesFont.setPixelSize(13);
            const QString name = row.line.product ? row.line.product->name.value_or(QString()) : QString();
            const QString codes = grocery::CartLineDelegate::codesOf(row);
            const QFontMetrics codesMetrics(codesFont);
            const int cut = int(codes.lastIndexOf(QLatin1Char(' ')));
            const bool codesWhole = codesMetrics.horizontalAdvance(codes) <= rects.texts.width() ||
                                    (cut > 0 && codesMetrics.horizontalAdvance(codes.left(cut)) <= rects.texts.width() &&
                                     codesMetrics.horizontalAdvance(codes.mid(cut + 1)) <= rects.texts.width());
            const int needed = QFontMetrics(nameFont).horizontalAdvance(name);
            for (const auto& [whole, what] : {std::pair{needed <= rects.texts.width(), name}, std::pair{codesWhole, codes}}) {
                if (whole || faultsSeen_.contains(QStringLiteral("cart ") + what)) continue;
                faultsSeen_ << QStringLiteral("cart ") + what;
                ADD_FAILURE() << step.toStdString() << ": the cart line's \"" << what.toStdString() << "\" is cut to " << rects.texts.width() << " px of a "
                              << option.rect.width() << " px card";
            }
        }
    }
    // A field a person is not typing in shows what it holds whole (a chosen option, say).
    void lookAtTheChoice(const QString& step, QLineEdit* edit) {
        if (edit->text().isEmpty() || edit->hasFocus() || edit->echoMode() != QLineEdit::Normal || edit->toolTip() == edit->text()) return;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        const int room = lineEditTextRoom(edit);
        if (needed <= room + 1) return;
        const QString fault = describe(edit) + edit->text();
        if (faultsSeen_.contains(fault)) return;
        faultsSeen_ << fault;
        ADD_FAILURE() << step.toStdString() << ": the field's \"" << edit->text().toStdString() << "\" needs " << needed << " px, has " << room << ": "
                      << describe(edit).toStdString();
    }
    // A wrapped text breaks between words: one word wider than the label is cut.
    void lookAtTheWords(const QString& step, QLabel* label) {
        if (!label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) return;
        const int room = label->contentsRect().width() - 2 * label->margin();
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (label->fontMetrics().horizontalAdvance(word) <= room + 1) continue;
            const QString fault = describe(label) + word;
            if (faultsSeen_.contains(fault)) return;
            faultsSeen_ << fault;
            ADD_FAILURE() << step.toStdString() << ": the word \"" << word.toStdString() << "\" needs "
                          << label->fontMetrics().horizontalAdvance(word) << " px, has " << room << ": " << describe(label).toStdString();
            return;
        }
        // Its lines at that width need the height the label was given.
        const int needed = label->heightForWidth(label->width());
        if (needed <= label->height() + 1) return;
        const QString fault = describe(label) + QStringLiteral(" lines");
        if (faultsSeen_.contains(fault)) return;
        faultsSeen_ << fault;
        if (label->text() == QStringLiteral("Без фискального чека")) {
            expectOrKnown(QStringLiteral("history_filter_cut"), false, step.toStdString() + ": " + label->text().toStdString() + " cut");
            return;
        }
        ADD_FAILURE() << step.toStdString() << ": the lines of \"" << label->text().toStdString() << "\" need " << needed << " px of height, have "
                      << label->height() << ": " << describe(label).toStdString();
    }

    // The note that the device joined the shift shows once the sale screen is back, and once it
    // has come to rest it lies where every note does: whole at the top of the window, centred.
    // The notes of `earlier` joins may still be on screen, near their end: they are not this one.
    void expectTheJoinedNoteAtTheTop(const std::string& screen, const QList<QPointer<AppFlashBar>>& earlier) {
        const QString text = tovix::tr(QStringLiteral("OPEN_CASHBOX_DEVICE_JOINED_SUCCESS"));
        QPointer<AppFlashBar> note;
        const bool shows = reached([&] {
            // Guarded pointers: a new note may be given the address of an earlier one gone meanwhile.
            for (AppFlashBar* bar : flashes()) {
                if (!earlier.contains(bar) && bar->message().contains(text)) note = bar;
            }
            return !note.isNull();
        });
        ASSERT_TRUE(shows) << screen << ": \"" << text.toStdString() << "\" shows";
        // Its slide in ends.
        pumpEvents(700ms);
        ASSERT_FALSE(note.isNull()) << screen << ": the note went at once";
        // In the window of the pages, which the note shares with the page (drawn scaled down on a
        // smaller screen).
        const QRect at(note->mapTo(note->window(), QPoint(0, 0)), note->size());
        const QRect window = note->window()->rect();
        EXPECT_TRUE(window.contains(at)) << screen << ": the note lies whole inside the window";
        EXPECT_EQ(at.top(), AppFlashBar::kTopMargin) << screen << ": 32 below the window's top";
        EXPECT_LE(std::abs(at.center().x() - window.center().x()), 1) << screen << ": centred in the window";
    }

    // The side menu's entries for the signed-in user: the program's own menu.
    QList<std::pair<main_page::MenuItem, main_page::SubMenuItem>> menuEntries() {
        QList<std::pair<main_page::MenuItem, main_page::SubMenuItem>> out;
        for (const auto& group : main_page::buildLocalizedMenus(mainPage()->bloc()->state().permissions)) {
            for (const auto& entry : group.items) out.push_back({group, entry});
        }
        return out;
    }

    // What a sheet needs on its page that the walk builds there as a person would: a line in the
    // cart (scanned), a marked one (Down marks the first), a sale in the period the history
    // shows (rung up before the page opens).
    static bool needsALine(const PageSheet& s) { return s.needs.contains(QLatin1String("line in the cart")); }
    static bool needsAMarkedLine(const PageSheet& s) { return s.needs.contains(QLatin1String("a marked line")); }
    static bool needsASale(const PageSheet& s) { return s.needs == QLatin1String("a sale in the period shown"); }
    void prepare(const PageSheet& sheet, new_sale::NewSalePage* sale) {
        if (sale && needsALine(sheet)) {
            ASSERT_NO_FATAL_FAILURE(lineInTheCart(sale));
        }
        if (sale && needsAMarkedLine(sheet)) pressKey(Qt::Key_Down);
        if (needsASale(sheet)) {
            const auto listed = [&] {
                auto* list = qobject_cast<QAbstractItemView*>(onThePage(sheet.row));
                return list && list->model() && list->model()->rowCount() > 1;
            };
            // The sale was made in the shop of the last one downloaded: another shop's history
            // may not list it, and once that page has read what it shows, it shows no more.
            const auto rest = atRest();
            reached([&] { return listed() || (!everyRight_ && rest()); }, 20s);
            expectForEveryRight(listed(), sheet.row.toStdString() + " lists the sale of now");
        }
    }

    // A line in the cart of a sale screen, scanned as a scanner sends it.
    void lineInTheCart(new_sale::NewSalePage* sale) {
        if (cartLines(sale) > 0) return;
        const QString code = pieceBarcode(3);
        ASSERT_FALSE(code.isEmpty());
        if (auto* module = sale->findChild<grocery::GrocerySaleModule*>()) module->searchField()->setFocus();
        else new_sale::SaleScreenFocus::instance().requestMainFocus();
        scan(sale, code);
        ASSERT_TRUE(reached([&] { return cartLines(sale) > 0; }, 10s)) << "the scan adds a line";
    }
    // The quick sale's cart: its lines' quantities added up.
    static double cartQuantity(new_sale::NewSalePage* sale) {
        auto* module = sale ? sale->findChild<grocery::GrocerySaleModule*>() : nullptr;
        const auto* cheque = module ? module->bloc()->state().activeCheque() : nullptr;
        double quantity = 0;
        for (const auto& item : cheque ? cheque->items : QList<sale::SaleOrderItemEntity>{}) quantity += item.measurementValue ? double(*item.measurementValue) : 0.0;
        return quantity;
    }
    static int cartLines(new_sale::NewSalePage* sale) {
        if (auto* module = sale->findChild<grocery::GrocerySaleModule*>()) {
            const auto* cheque = module->bloc()->state().activeCheque();
            return cheque ? int(cheque->items.size()) : 0;
        }
        return int(sale->bloc()->state().order.items.size());
    }

    // The flashes shown now, none going.
    static QSet<AppFlashBar*> flashes() {
        QSet<AppFlashBar*> out;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bar = qobject_cast<AppFlashBar*>(w);
            if (bar && bar->isVisible() && !bar->isDismissing()) out << bar;
        }
        return out;
    }

    // Whether the sheet is open: its widget shown, or one overlay more than before it.
    bool isOpen(const PageSheet& sheet, int overlaysBefore) {
        if (!sheet.name.isEmpty()) return shownNamed(sheet.name) != nullptr;
        return openOverlays() > overlaysBefore;
    }

    // Opens the sheet as a person does; false where this page offers no way to it now.
    bool open(const PageSheet& sheet) {
        if (!sheet.over.isEmpty() && !shownNamed(sheet.over)) {
            const PageSheets* sheets = pageSheetsOf(router().location());
            const PageSheet* under = nullptr;
            for (const PageSheet& s : sheets ? sheets->sheets : QList<PageSheet>{}) {
                if (s.name == sheet.over) under = &s;
            }
            if (!under || !open(*under) || !reached([&] { return shownNamed(sheet.over) != nullptr; }, 10s)) return false;
        }
        if (!sheet.key.isEmpty()) {
            pressSequence(sheet.key);
            return true;
        }
        if (!sheet.button.isEmpty()) {
            QWidget* button = onThePage(sheet.button, sheet.over);
            if (!button || !clickable(button)) return false;
            clickAsAPerson(button);
            return true;
        }
        if (!sheet.row.isEmpty()) {
            // A person waits for the list to show its rows, or for the page to have read that it
            // has none.
            const auto read = atRest();
            const auto listShown = [&] { return qobject_cast<QAbstractItemView*>(onThePage(sheet.row)); };
            const auto hasRows = [](QAbstractItemView* l) { return l && l->model() && l->model()->rowCount() > 0; };
            reached([&] { return hasRows(listShown()) || read(); }, 10s);
            auto* list = listShown();
            if (!hasRows(list)) return false;
            // The first row that opens something: a list of cards may begin with a heading, which
            // Enter folds, and Enter again unfolds.
            list->setFocus(Qt::OtherFocusReason);
            const int before = openOverlays();
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex at = list->model()->index(row, 0);
                if (!(list->model()->flags(at) & Qt::ItemIsSelectable)) continue;
                const int rows = list->model()->rowCount();
                list->setCurrentIndex(at);
                pressKey(Qt::Key_Return);
                // A heading folds at once; a row that opens nothing leaves the program at rest.
                const auto rest = atRest();
                reached([&] { return isOpen(sheet, before) || list->model()->rowCount() != rows || rest(); }, 2s);
                if (isOpen(sheet, before)) return true;
                if (list->model()->rowCount() == rows) return true;
                pressKey(Qt::Key_Return);
            }
            return true;
        }
        return false;
    }

    // A dialog that runs its own loop: looked at and left with Escape from inside that loop.
    void walkBlocking(const QString& tag, const PageSheet& sheet) {
        QWidget* button = onThePage(sheet.button);
        if (!button || !clickable(button)) return;
        bool seen = false;
        auto* watch = new QTimer(&window_);
        watch->setInterval(50);
        QObject::connect(watch, &QTimer::timeout, &window_, [&, watch] {
            QWidget* dialog = shownNamed(sheet.name);
            if (!dialog || seen) return;
            seen = true;
            watch->stop();
            settle();
            checkLayout(tag);
            savePicture(composed(), nextShotPath(tag));
            if (QWidget* close = sheet.closeButton.isEmpty() ? nullptr : dialog->findChild<QWidget*>(sheet.closeButton)) {
                QTest::mouseClick(close, Qt::LeftButton);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        watch->start();
        clickAsAPerson(button);
        EXPECT_TRUE(reached([&] { return seen && !shownNamed(sheet.name); }, 10s)) << sheet.name.toStdString() << " opens and closes";
        watch->stop();
        watch->deleteLater();
        walked_ << sheet.name;
    }

    // The page has the keys once the sheet is gone: the focus is on it, never on nothing.
    void expectKeysBackOnThePage(const QString& how, const PageSheet& sheet) {
        window_.activateWindow();
        const bool back = reached([&] { return keyboardTarget() != nullptr && !keysOnAnOverlay(); }, 5s);
        const std::string what = sheetName(sheet) + " left by " + how.toStdString() + ": the keys are at " + keyboardFocusName();
        EXPECT_TRUE(back) << what;
    }
    static std::string sheetName(const PageSheet& s) {
        return (s.name.isEmpty() ? (s.button.isEmpty() ? s.key.toString() : s.button) : s.name).toStdString();
    }

    // Where a click lands beside the open sheet: on its barrier away from its surface, or for a
    // pop-up of its own the page's top left corner, beside the menus that open below a field.
    void clickBeside(const PageSheet& sheet) {
        QWidget* shownSheet = shownNamed(sheet.name);
        ModalRoute* route = shownSheet ? ModalRoute::of(shownSheet) : topRoute();
        if (!route) {
            clickAsAPerson(router().currentPage(), QPoint(8, 8));
            return;
        }
        const QRect surface = route->surface()->geometry().adjusted(-16, -16, 16, 16);
        const QRect all = route->rect().adjusted(12, 12, -12, -12);
        for (const QPoint& at : {all.topLeft(), all.bottomLeft(), all.topRight(), all.bottomRight()}) {
            if (surface.contains(at)) continue;
            clickAsAPerson(route, at);
            return;
        }
    }
    // The overlay shown on top, or null.
    ModalRoute* topRoute() {
        ModalRoute* top = nullptr;
        for (auto* route : window_.findChildren<ModalRoute*>()) {
            if (route->isVisible() && !route->isClosing()) top = route;
        }
        return top;
    }

    // Opens the sheet and leaves it each way it offers: Escape, its own button, its key again, a
    // click beside it. A click beside an overlay that does not close it leaves the keys on it.
    void walkSheet(const QString& tag, const PageSheet& sheet) {
        SCOPED_TRACE(sheetName(sheet));
        if (sheet.blocking) {
            walkBlocking(tag + QStringLiteral("_") + sheet.name, sheet);
            return;
        }
        struct Way {
            QString name;
            bool offered;
            bool closes;
            std::function<void()> leave;
        };
        const QList<Way> ways = {
            {QStringLiteral("escape"), sheet.escapeCloses, true, [&] { pressKey(Qt::Key_Escape); }},
            {QStringLiteral("its_button"), !sheet.closeButton.isEmpty(), true,
             [&] {
                 QWidget* close = shownNamed(sheet.closeButton);
                 ASSERT_NE(close, nullptr) << "its own button " << sheet.closeButton.toStdString();
                 clickAsAPerson(close);
             }},
            {QStringLiteral("again"), sheet.toggles, true,
             [&] {
                 if (!sheet.key.isEmpty()) {
                     pressSequence(sheet.key);
                     return;
                 }
                 QWidget* button = onThePage(sheet.button, sheet.over);
                 ASSERT_NE(button, nullptr) << "its button " << sheet.button.toStdString();
                 clickAsAPerson(button);
             }},
            {QStringLiteral("outside"), true, sheet.outsideClickCloses, [&] { clickBeside(sheet); }},
        };
        bool opened = false;
        // Laid over the page (a sheet, dialog or pop-up) rather than a panel in it: a click beside
        // it is a way out to try.
        bool overlay = false;
        for (const Way& way : ways) {
            if (!way.offered || (way.name == QLatin1String("outside") && !sheet.outsideClickCloses && !overlay)) continue;
            const int before = openOverlays();
            const QSet<AppFlashBar*> flashesBefore = flashes();
            if (!open(sheet)) return;
            const auto refused = [&] { return !(flashes() - flashesBefore).isEmpty(); };
            // A role without the right to it may see nothing happen: once the program has done
            // what the key or click started, nothing more opens.
            const auto rest = atRest();
            const bool shows = reached([&] { return isOpen(sheet, before) || refused() || (!everyRight_ && rest()); }, 10s) && isOpen(sheet, before);
            // Without the right to it the page says why in a flash rather than open it.
            if (!shows && refused()) {
                expectForEveryRight(false, sheetName(sheet) + " is refused in a flash");
                return;
            }
            expectForEveryRight(shows, sheetName(sheet) + " opens");
            if (!shows) return;
            if (!opened) {
                opened = true;
                QWidget* shownSheet = shownNamed(sheet.name);
                overlay = !shownSheet || ModalRoute::of(shownSheet) || shownSheet->window() != pageWindow();
                walked_ << sheetName(sheet).c_str();
                const QString step = tag + QStringLiteral("_") + QString::fromStdString(sheetName(sheet));
                shot(step);
                checkLayout(step);
                lookAtThePage(step, shownNamed(sheet.name));
            }
            way.leave();
            if (HasFatalFailure()) return;
            // A way that need not close it: it stays open once the program has handled the click.
            const auto handled = atRest();
            reached([&] { return !isOpen(sheet, before) || (!way.closes && handled()); }, way.closes ? 10s : 1s);
            const bool closed = !isOpen(sheet, before);
            if (way.closes) {
                EXPECT_TRUE(closed) << sheetName(sheet) << " closes by " << way.name.toStdString();
            }
            if (!closed) {
                if (!way.closes) {
                    EXPECT_TRUE(keysOnAnOverlay()) << sheetName(sheet) << " stays open after a click beside it, its keys at " << keyboardFocusName();
                }
                // Out of its way for the next step.
                pressKey(Qt::Key_Escape);
                if (!reached([&] { return !isOpen(sheet, before); }, 5s) && !sheet.closeButton.isEmpty() && shownNamed(sheet.closeButton))
                    clickAsAPerson(shownNamed(sheet.closeButton));
                if (!reached([&] { return !isOpen(sheet, before); }, 5s)) {
                    // Neither key nor button reach it: the walk puts it away itself, so that the
                    // steps after it are not judged on a dialog left over.
                    for (QWidget* w = shownNamed(sheet.name); w; w = w->parentWidget()) {
                        if (auto* dialog = qobject_cast<QDialog*>(w)) {
                            dialog->reject();
                            break;
                        }
                    }
                    reached([&] { return !isOpen(sheet, before); }, 5s);
                }
                if (way.closes) return;
            } else if (!way.closes) {
                outsideCloses_ << QString::fromStdString(sheetName(sheet));
            }
            settle();
            if (!sheet.over.isEmpty()) {
                // Back on the sheet it opened over, then off that too.
                pressKey(Qt::Key_Escape);
                EXPECT_TRUE(reached([&] { return shownNamed(sheet.over) == nullptr; }, 10s)) << sheet.over.toStdString() << " closes by Escape";
            }
            if (!sheet.name.isEmpty() || openOverlays() == 0) expectKeysBackOnThePage(way.name, sheet);
        }
    }

    // A letter typed on the page lands in a text field of the page, or nowhere: it opens nothing
    // and leaves the page where it is.
    void typeALetter(const QString& tag) {
        const QString route = router().location();
        const int before = openOverlays();
        QWidget* target = keyboardTarget();
        auto* field = qobject_cast<QLineEdit*>(target);
        const QString text = field ? field->text() : QString();
        for (Qt::Key key : kLetter) pressKey(key);
        EXPECT_EQ(router().location(), route) << tag.toStdString() << ": a letter leaves the page";
        const bool typedIn = field && !field->isReadOnly() && field->isVisible() && field->text() == text + QStringLiteral("q");
        // A search field shows its matches below it as a person types: that is where the letter went.
        if (!typedIn) {
            EXPECT_EQ(openOverlays(), before) << tag.toStdString() << ": a letter opens something over the page, the keys were at "
                                              << (target ? target->metaObject()->className() : "none");
        }
        if (field && !field->isReadOnly() && field->isVisible()) {
            EXPECT_TRUE(typedIn) << tag.toStdString() << ": the letter goes into the field with the keys";
            field->setText(text);
        }
        while (openOverlays() > before) {
            pressKey(Qt::Key_Escape);
            if (openOverlays() > before) break;
        }
    }

    // A key of the page itself and what it does there.
    void pressThePagesKey(const QString& route, QWidget* page) {
        if (route == routes::catalog || route == routes::allSales || route == routes::clientsDebt || route == routes::customersList) {
            // Ctrl+F: the page's search takes the keys.
            pressKey(Qt::Key_F, Qt::ControlModifier);
            QWidget* target = keyboardTarget();
            expectForEveryRight(target && qobject_cast<QLineEdit*>(target) && page->isAncestorOf(target),
                                route.toStdString() + ": Ctrl+F gives the search the keys, they are at " + keyboardFocusName());
            return;
        }
        if (route == routes::newSale) {
            // "/": the product search.
            pressKey(Qt::Key_Slash);
            auto* sale = qobject_cast<new_sale::NewSalePage*>(page);
            ASSERT_NE(sale, nullptr);
            QWidget* target = keyboardTarget();
            const bool toSearch = target && sale->body()->leftPanel()->searchBar()->isAncestorOf(target);
            EXPECT_TRUE(toSearch) << "\"/\" gives the product search the keys: " << keyboardFocusName();
            return;
        }
        if (route == routes::grocerySale) {
            auto* module = page->findChild<grocery::GrocerySaleModule*>();
            ASSERT_NE(module, nullptr);
            // No click first: the keys are the screen's once its sheets have gone. The favourite
            // may be the line already in the cart, which then counts one more.
            auto* sale = qobject_cast<new_sale::NewSalePage*>(page);
            const double before = cartQuantity(sale);
            pressKey(Qt::Key_F1);
            EXPECT_TRUE(reached([&] { return cartQuantity(sale) > before; }, 5s)) << "F1 adds the first favourite; the keys were at " << keyboardFocusName();
            return;
        }
        // The other pages have no key of their own that shows on their face: Tab moves the keys
        // along the page and keeps them on it.
        pressKey(Qt::Key_Tab);
        QWidget* target = keyboardTarget();
        EXPECT_TRUE(target && (page->isAncestorOf(target) || target == page || mainPage()->isAncestorOf(target)))
            << route.toStdString() << ": Tab keeps the keys on the page, they are at " << keyboardFocusName();
    }

    // Opens every page the role's menu offers and walks each one.
    void walkEveryPage(const Role& role) {
        const QString tag = QStringLiteral("all_%1").arg(QString::fromLatin1(role.name));
        ASSERT_NO_FATAL_FAILURE(signIn(QString::fromLatin1(role.phone), QString::fromLatin1(role.secret), tag));
        ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
        // What the first periodic pass brings (the debts a role sees among it) is there before the
        // pages open, whatever the walk's pace: its timer fires a while after the sign-in.
        test::runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
        ASSERT_TRUE(reached([&] { return mainPage()->bloc()->state().user.currentShopId.has_value() && navigationAtRest() && !menuEntries().isEmpty(); }, 10s));
        QStringList routes;
        for (const auto& [group, entry] : menuEntries()) {
            const QString route = main_page::routeOf(entry.page);
            SCOPED_TRACE(route.toStdString());
            routes << route;
            const bool routed = std::any_of(AppRouter::routeTable().begin(), AppRouter::routeTable().end(), [&](const auto& r) { return r.path == route; });
            EXPECT_TRUE(routed) << "the menu's entry has a route of the router";
            const PageSheets* sheets = pageSheetsOf(route);
            EXPECT_NE(sheets, nullptr) << "the page says what it opens (page_sheets.cpp)";
            QWidget* page = nullptr;
            // A sale of now, for the history to show in its period from the start.
            if (sheets && std::any_of(sheets->sheets.begin(), sheets->sheets.end(), [](const PageSheet& s) { return needsASale(s); }) && !saleRungUp_) {
                saleRungUp_ = true;
                auto sold = copyOfASale(QStringLiteral("WALK-ALL-1"));
                ASSERT_TRUE(sold.has_value()) << "a downloaded sale to copy";
                soldNow(*sold);
                ASSERT_FALSE(ringUp(*sold).isEmpty());
            }
            if (route == routes::newSale || route == routes::grocerySale) {
                new_sale::NewSalePage* sale = nullptr;
                mainPage()->navigation();
                ASSERT_NO_FATAL_FAILURE(openSaleFromMenu(tag + QStringLiteral("_") + main_page::pageName(entry.page), group.title, entry.title, route, sale));
                page = sale;
            } else {
                page = openFromNavigationTitles(group.title, entry.title, route);
            }
            ASSERT_NE(page, nullptr) << "the page opens";
            const QString pageTag = tag + QStringLiteral("_") + main_page::pageName(entry.page);
            // What the page reads as it opens comes in.
            pumpEvents(300ms);
            EXPECT_EQ(openOverlays(), 0) << route.toStdString() << ": an overlay of the page before lies over the page";
            shot(pageTag);
            checkLayout(pageTag);
            lookAtThePage(pageTag);
            if (!sheets) continue;
            auto* sale = qobject_cast<new_sale::NewSalePage*>(page);
            for (const PageSheet& sheet : sheets->sheets) {
                ASSERT_NO_FATAL_FAILURE(prepare(sheet, sale));
                walkSheet(pageTag, sheet);
                if (HasFatalFailure()) return;
            }
            pressThePagesKey(route, page);
            typeALetter(pageTag);
        }
        walkedRoutes_ = routes;
    }

    // The sale screens' gate passed as `openSalePage` passes it, from the menu's own titles.
    void openSaleFromMenu(const QString& tag, const QString& groupTitle, const QString& entryTitle, const QString& route, new_sale::NewSalePage*& page) {
        openFromNavigationTitles(groupTitle, entryTitle, route);
        ASSERT_EQ(router().location(), route);
        ASSERT_TRUE(reached([&] { return shown<new_sale::NewSalePage>() != nullptr; }, 5s));
        page = shown<new_sale::NewSalePage>();
        using View = new_sale::NewSalePage::View;
        ASSERT_TRUE(reached([&] { return page->view() == View::gate || page->view() == View::body; }, 20s));
        if (page->view() == View::gate) {
            ASSERT_NO_FATAL_FAILURE(passTheGate(tag, page));
        }
        ASSERT_TRUE(reached([&] { return page->view() == View::body; }, 30s)) << page->lastGateReason().toStdString() << " " << loading(page->bloc()->state());
        if (auto* module = page->findChild<grocery::GrocerySaleModule*>())
            ASSERT_TRUE(reached([&] { return module->bloc()->state().activeCheque() != nullptr; }, 15s)) << "the quick sale shows its cheque";
        else ASSERT_TRUE(reached([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s)) << "the sale shows its cheque";
        window_.activateWindow();
    }
    void passTheGate(const QString& tag, new_sale::NewSalePage* page) {
        auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
        ASSERT_NE(gate, nullptr) << page->lastGateReason().toStdString();
        ASSERT_TRUE(reached([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
        ASSERT_NO_FATAL_FAILURE(chooseFirstCashbox(gate));
        ASSERT_TRUE(reached([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
        if (gate->amountField()->isVisible()) {
            QTest::mouseClick(gate->amountField()->input(), Qt::LeftButton);
            QTest::keyClicks(gate->amountField()->input(), QStringLiteral("100000"));
        }
        shot(tag + QStringLiteral("_gate"));
        QTest::mouseClick(gate->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(reached([&] { return page->lastGateReason() == QStringLiteral("ready"); }, 30s)) << page->lastGateReason().toStdString();
    }

    // Every sheet of the pages the role opened was walked: a sheet of the table that no way
    // reached is a sheet nobody can open.
    void expectEverySheetWalked() {
        for (const QString& route : walkedRoutes_) {
            const PageSheets* sheets = pageSheetsOf(route);
            if (!sheets) continue;
            for (const PageSheet& sheet : sheets->sheets) {
                // What else a sheet may need the walk does not build.
                if (!sheet.needs.isEmpty() && !needsALine(sheet) && !needsASale(sheet)) continue;
                EXPECT_TRUE(walked_.contains(QString::fromStdString(sheetName(sheet)))) << route.toStdString() << ": " << sheetName(sheet) << " was never opened";
            }
        }
    }

    QStringList walked_;
    QStringList walkedRoutes_;
    // The overlays a click beside closes though the table does not say so.
    QSet<QString> outsideCloses_;
    QSet<QString> faultsSeen_;
    QStringList knownSeen_;
    QSet<QString> knownChecked_;
    // The walk is the administrator's, who may open everything.
    bool everyRight_ = false;
    bool saleRungUp_ = false;
};

// The table of what pages open covers every page of the shell: a route without an entry is a
// page nobody walks.
TEST(PageSheets, EveryPageOfTheShellSaysWhatItOpens) {
    for (const auto& route : AppRouter::routeTable()) {
        if (!route.inShell || route.path == routes::emptyPage) continue;
        const PageSheets* sheets = pageSheetsOf(route.path);
        EXPECT_NE(sheets, nullptr) << route.path.toStdString();
        if (!sheets) continue;
        if (!sheets->openedFrom.isEmpty()) {
            EXPECT_NE(pageSheetsOf(sheets->openedFrom), nullptr) << route.path.toStdString();
        }
        for (const PageSheet& sheet : sheets->sheets) {
            const int ways = !sheet.key.isEmpty() + !sheet.button.isEmpty() + !sheet.row.isEmpty();
            EXPECT_GE(ways, 1) << route.path.toStdString() << ": a sheet with no way to open it";
            EXPECT_TRUE(sheet.escapeCloses || !sheet.closeButton.isEmpty() || sheet.toggles || sheet.outsideClickCloses)
                << route.path.toStdString() << ": " << sheet.name.toStdString() << " has no way out";
            if (sheet.blocking) {
                EXPECT_FALSE(sheet.name.isEmpty() || sheet.button.isEmpty()) << "a blocking dialog is named and has its button";
            }
        }
    }
    for (const auto& page : pageSheets()) {
        const bool routed = std::any_of(AppRouter::routeTable().begin(), AppRouter::routeTable().end(), [&](const auto& r) { return r.path == page.route; });
        EXPECT_TRUE(routed) << page.route.toStdString() << " is no route of the router";
    }
}

TEST_F(AllPagesWalkthrough, TheAdministratorOpensEveryPageAndEverySheet) {
    everyRight_ = true;
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(kAdministrator));
    expectEverySheetWalked();
    reportKnownFaults();
}

TEST_F(AllPagesWalkthrough, TheCashierOpensEveryPageTheMenuOffers) {
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(kCashier));
    reportKnownFaults();
}

TEST_F(AllPagesWalkthrough, TheSeniorCashierOpensEveryPageTheMenuOffers) {
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(kSeniorCashier));
    reportKnownFaults();
}

TEST_F(AllPagesWalkthrough, TheStockKeeperOpensEveryPageTheMenuOffers) {
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(kStockKeeper));
    reportKnownFaults();
}


// The shift closed and joined again under each sale screen, as a cashier does at a change of
// shift: "Закрыть кассу", "Выйти", then "Подключиться" at the gate; the screen then shows its
// cheque again, ready for the next sale.
TEST_F(AllPagesWalkthrough, TheShiftClosesAndIsJoinedAgainUnderBothSaleScreens) {
    const QString tag = QStringLiteral("all_shift");
    ASSERT_NO_FATAL_FAILURE(signIn(QString::fromLatin1(kAdministrator.phone), QString::fromLatin1(kAdministrator.secret), tag));
    ASSERT_NO_FATAL_FAILURE(firstDownload(tag));
    ASSERT_TRUE(reached([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    using View = new_sale::NewSalePage::View;
    QList<QPointer<AppFlashBar>> notesBefore;
    const auto closeAndJoin = [&](const QString& screen, new_sale::NewSalePage* page, std::function<void()> openTheMenu, const QString& closeRow) {
        notesBefore.clear();
        for (AppFlashBar* bar : flashes()) notesBefore << bar;
        ASSERT_NO_FATAL_FAILURE(openTheMenu());
        QWidget* row = nullptr;
        ASSERT_TRUE(reached([&] { return (row = shownNamed(closeRow)) != nullptr && clickable(row); }, 10s)) << closeRow.toStdString();
        shot(tag + QStringLiteral("_") + screen + QStringLiteral("_menu"));
        clickAsAPerson(row);
        QWidget* confirm = nullptr;
        ASSERT_TRUE(reached([&] { return (confirm = shownNamed(QStringLiteral("exitConfirm"))) != nullptr; }, 10s)) << "\"Выйти\" is asked";
        shot(tag + QStringLiteral("_") + screen + QStringLiteral("_exit"));
        clickAsAPerson(confirm);
        ASSERT_TRUE(reached([&] { return page->view() == View::gate; }, 30s)) << "the gate shows once the shift is left: " << int(page->view());
        auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
        ASSERT_NE(gate, nullptr);
        ASSERT_TRUE(reached([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
        ASSERT_NO_FATAL_FAILURE(passTheGate(tag + QStringLiteral("_") + screen, page));
        ASSERT_TRUE(reached([&] { return page->view() == View::body; }, 30s)) << page->lastGateReason().toStdString();
    };

    new_sale::NewSalePage* sale = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleFromMenu(tag + QStringLiteral("_sale"), tovix::tr(QStringLiteral("MENU_SALES")), tovix::tr(QStringLiteral("MENU_NEW_SALE")), routes::newSale, sale));
    const auto before = sale->bloc()->state().order.orderId;
    ASSERT_NO_FATAL_FAILURE(closeAndJoin(
        QStringLiteral("sale"), sale, [&] { clickAsAPerson(sale->body()->leftPanel()->searchBar()->cashboxButton()); }, QStringLiteral("exitCashboxRow")));
    EXPECT_TRUE(reached([&] { return sale->bloc()->state().order.orderId.has_value() && sale->body()->isVisible(); }, 15s)) << "the sale shows its cheque again";
    ASSERT_NO_FATAL_FAILURE(expectTheJoinedNoteAtTheTop("sale", notesBefore));
    shot(tag + QStringLiteral("_sale_again"));
    lookAtThePage(tag + QStringLiteral("_sale_again"));
    Q_UNUSED(before);

    new_sale::NewSalePage* quick = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleFromMenu(tag + QStringLiteral("_quick"), tovix::tr(QStringLiteral("MENU_SALES")), tovix::tr(QStringLiteral("MENU_QUICK_SALE")), routes::grocerySale, quick));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(reached([&] { return (module = quick->findChild<grocery::GrocerySaleModule*>()) != nullptr && !module->bloc()->state().favorites.isEmpty(); }, 15s));
    ASSERT_NO_FATAL_FAILURE(closeAndJoin(
        QStringLiteral("quick"), quick,
        [&] {
            auto* menu = module->findChild<QAbstractButton*>(QStringLiteral("grocery_action_menu_button"));
            ASSERT_NE(menu, nullptr);
            clickAsAPerson(menu);
        },
        QStringLiteral("groceryMenuCloseCashBox")));
    // The screen of the shift just joined: the module may be a new one.
    const auto whole = [&] {
        module = quick->findChild<grocery::GrocerySaleModule*>();
        if (!module || !module->isVisible()) return false;
        const auto& s = module->bloc()->state();
        auto* title = module->findChild<QLabel*>(QStringLiteral("groceryCartTitle"));
        auto* number = module->findChild<QLabel*>(QStringLiteral("groceryCartSubtitle"));
        return s.activeCheque() != nullptr && !s.favorites.isEmpty() && module->productsPart()->isVisible() && title && title->isVisible() &&
               title->text() == QStringLiteral("Корзина (0)") && number && number->isVisible() && number->text().startsWith(QLatin1Char('#')) &&
               number->text().size() > 1;
    };
    const bool shows = reached(whole, 15s);
    if (shows) {
        ASSERT_NO_FATAL_FAILURE(expectTheJoinedNoteAtTheTop("quick sale", notesBefore));
    }
    shot(tag + QStringLiteral("_quick_again"));
    expectOrKnown(QStringLiteral("grocery_after_shift_change"), shows, "the quick sale shows its cheque, favourites, \"Корзина (0)\" and its number again");
    reportKnownFaults();
}

// The keys come back to the sale screens after each overlay, as a person goes on typing.
TEST_F(AllPagesWalkthrough, TheKeysComeBackToTheSaleScreensAfterTheirOverlays) {
    const QString tag = QStringLiteral("all_keys");
    new_sale::NewSalePage* sale = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, sale));
    ASSERT_TRUE(reached([&] { return sale->bloc()->state().order.orderId.has_value(); }, 15s));
    window_.activateWindow();

    // J, a name, Escape: the search lets go of the keys and of what was typed, and the next
    // letter opens nothing.
    {
        pressKey(Qt::Key_J);
        auto* input = sale->body()->rightPanel()->customerSearch() ? sale->body()->rightPanel()->customerSearch()->field()->input() : nullptr;
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(reached([&] { return input->hasFocus(); }, 5s)) << "J gives the customer search the keys: " << keyboardFocusName();
        for (Qt::Key key : {Qt::Key_A, Qt::Key_B}) pressKey(key);
        pressKey(Qt::Key_Escape);
        pumpEvents(200ms);
        settle();
        const int before = openOverlays();
        const bool letGo = !input->hasFocus() && input->text().isEmpty();
        pressKey(Qt::Key_Q);
        const bool nothingOpened = openOverlays() == before;
        shot(tag + QStringLiteral("_customer_search_left"));
        expectOrKnown(QStringLiteral("sale_customer_search_escape"), letGo && nothingOpened,
                      "after Escape the customer search keeps the keys or its text, or the next letter opens a sheet");
        while (openOverlays() > 0) {
            pressKey(Qt::Key_Escape);
            if (openOverlays() > 0 && !reached([&] { return openOverlays() == 0; }, 3s)) break;
        }
        if (auto* field = input; field && !field->text().isEmpty()) field->clear();
    }

    // A past sale's line taken back, then "/" and L: the payment of the return opens.
    {
        new_sale::SaleScreenFocus::instance().requestMainFocus();
        auto* returns = sale->findChild<QAbstractButton*>(QStringLiteral("sale_return_button"));
        ASSERT_NE(returns, nullptr);
        clickAsAPerson(returns);
        ASSERT_TRUE(reached([&] { auto* r = shown<return_exchange::ReturnExchangePage>(); return r && !r->bloc()->state().orders.isEmpty(); }, 15s));
        auto* search = shown<return_exchange::ReturnExchangePage>();
        ASSERT_TRUE(reached([&] { return keysOnAnOverlay(); }, 10s));
        search->list()->setFocus();
        search->list()->setCurrentIndex(search->list()->model()->index(0, 0));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(reached([&] { auto* o = shown<return_exchange::ReturnOrderPage>(); return o && o->bloc()->state().getOrderStatus != SubmissionStatus::inProgress; }, 10s));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(reached([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr && !sale->bloc()->state().returnItems.isEmpty(); }, 10s))
            << "the lines go to the sale's return";
        pressKey(Qt::Key_Slash);
        const int before = openOverlays();
        pressKey(Qt::Key_L);
        const bool pays = reached([&] { return openOverlays() > before; }, 5s);
        shot(tag + QStringLiteral("_return_pay"));
        expectOrKnown(QStringLiteral("return_slash_then_pay"), pays, "after \"/\" in a return L opens no payment");
        while (openOverlays() > 0) {
            pressKey(Qt::Key_Escape);
            if (openOverlays() > 0 && !reached([&] { return openOverlays() == 0; }, 3s)) break;
        }
    }

    // The quick sale: two lines scanned, Up marks the last, Delete removes it (or asks first).
    {
        new_sale::NewSalePage* quick = nullptr;
        ASSERT_NO_FATAL_FAILURE(openSaleFromMenu(tag + QStringLiteral("_quick"), tovix::tr(QStringLiteral("MENU_SALES")), tovix::tr(QStringLiteral("MENU_QUICK_SALE")), routes::grocerySale, quick));
        auto* module = quick->findChild<grocery::GrocerySaleModule*>();
        ASSERT_NE(module, nullptr);
        module->searchField()->setFocus();
        for (const QString& code : pieceBarcodes(2, 3)) {
            const int lines = cartLines(quick);
            scan(quick, code);
            ASSERT_TRUE(reached([&] { return cartLines(quick) == lines + 1; }, 10s)) << code.toStdString();
        }
        const int lines = cartLines(quick);
        const int before = openOverlays();
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Delete);
        const bool acts = reached([&] { return cartLines(quick) < lines || openOverlays() > before; }, 5s);
        shot(tag + QStringLiteral("_quick_up_delete"));
        expectOrKnown(QStringLiteral("grocery_up_then_delete"), acts, "quick sale: Up then Delete neither removes the line nor asks");
        while (openOverlays() > before) {
            pressKey(Qt::Key_Escape);
            if (openOverlays() > before && !reached([&] { return openOverlays() == before; }, 3s)) break;
        }
    }

    // The sales history: an order opened and closed, then Ctrl+1 picks the first tab.
    {
        test::runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
        auto* history = qobject_cast<all_sales::AllSalesPage*>(openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales));
        ASSERT_NE(history, nullptr);
        pressKey(Qt::Key_2, Qt::ControlModifier);
        ASSERT_TRUE(reached([&] { return history->shownTab() == 1; }, 5s)) << "Ctrl+2 picks the second tab";
        pressKey(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(reached([&] { return history->shownTab() == 0; }, 5s)) << "Ctrl+1 the first";
        auto* orders = history->findChild<QAbstractItemView*>(QStringLiteral("salesOrders"));
        ASSERT_NE(orders, nullptr);
        // The last two weeks, where the demo's sales lie.
        const QDate today = ShopClock::today();
        history->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
        ASSERT_TRUE(reached([&] { return orders->model() && orders->model()->rowCount() > 1; }, 20s)) << "the history lists orders";
        orders->setFocus();
        int row = 0;
        for (row = 0; row < orders->model()->rowCount(); ++row) {
            orders->setCurrentIndex(orders->model()->index(row, 0));
            pressKey(Qt::Key_Return);
            if (reached([&] { return orderRead() != nullptr; }, 3s)) break;
        }
        ASSERT_NE(orderRead(), nullptr) << "Enter opens an order";
        shot(tag + QStringLiteral("_order"));
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(reached([&] { return shown<order_single::OrderPage>() == nullptr; }, 10s)) << "Escape closes the order";
        settle();
        // The other tab, by the page's own key, with no click on the page first.
        pressKey(Qt::Key_2, Qt::ControlModifier);
        const bool picks = reached([&] { return history->shownTab() == 1; }, 5s);
        expectOrKnown(QStringLiteral("sales_ctrl1_after_order"), picks, "sales history: Ctrl+2 after the order's sheet closes picks no tab");
    }
    reportKnownFaults();
}

}  // namespace
}  // namespace tovix::app::all_pages
