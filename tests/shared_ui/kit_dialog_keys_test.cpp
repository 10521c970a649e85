// The kit's dialogs are worked from the keyboard as the user guide promises: Tab rings their
// controls one after the other in the order they stand on screen, round from the last to the
// first, and Enter, the keypad's Enter and Space press the ringed button, that one alone.

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/await_dialog.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/focus_ring.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"

#include "coro_test.h"
#include "kit_fixture.h"
#include "window_input.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace tovix::kit_dialog_keys {
namespace {

using namespace std::chrono_literals;

struct KitDialog {
    const char* name;
    std::function<QDialog*(QWidget* window)> open;
    // A window of its own over the program's window, rather than an overlay inside it.
    bool ownWindow = false;
};

// The controls as a person reads them: row by row from the top, each row from the left. Controls
// whose heights overlap stand in one row.
QList<QWidget*> inScreenOrder(QList<QWidget*> stops) {
    const auto rectOf = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    std::sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) { return rectOf(a).center().y() < rectOf(b).center().y(); });
    QList<QList<QWidget*>> rows;
    int rowBottom = 0;
    for (QWidget* w : stops) {
        if (rows.isEmpty() || rectOf(w).top() > rowBottom) {
            rows.append(QList<QWidget*>{});
            rowBottom = rectOf(w).bottom();
        }
        rows.last().append(w);
        rowBottom = std::max(rowBottom, rectOf(w).bottom());
    }
    QList<QWidget*> out;
    for (auto& row : rows) {
        std::sort(row.begin(), row.end(), [&](QWidget* a, QWidget* b) { return rectOf(a).left() < rectOf(b).left(); });
        out += row;
    }
    return out;
}

bool ringed(QWidget* w) {
    if (auto* b = qobject_cast<CustomButton*>(w)) return b->showsFocusRing();
    if (auto* b = qobject_cast<CircularButton*>(w)) return b->showsFocusRing();
    return ringedWidget() == w;
}

QString nameOf(QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

class KitDialogKeys : public test::KitTest {
protected:
    // Opened as the program opens its dialogs: the dialog takes the keys.
    QPointer<QDialog> open(const KitDialog& kit) {
        QPointer<QDialog> dialog = kit.open(window.get());
        if (kit.ownWindow) waitingWindow_.emplace(awaitDialog(dialog));
        else waiting_.emplace(showKitDialog(window.get(), dialog));
        test::pumpEvents(10ms);
        return dialog;
    }
    void close(QPointer<QDialog> dialog) {
        if (dialog && dialog->isVisible()) dialog->reject();
        if (waiting_) test::runTask(std::move(*waiting_));
        if (waitingWindow_) test::runTask(std::move(*waitingWindow_));
        waiting_.reset();
        waitingWindow_.reset();
        delete dialog.data();
    }
    static QWidget* keysOf(QDialog* dialog) {
        QWidget* focused = dialog->focusWidget();
        return focused ? focused : dialog;
    }
    static void press(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(keysOf(dialog), key, modifiers);
        test::pumpEvents(1ms);
    }
    std::optional<QCoro::Task<bool>> waiting_;
    std::optional<QCoro::Task<int>> waitingWindow_;
};

TEST_F(KitDialogKeys, TabRingsTheControlsInTheirScreenOrderAndEnterOrSpacePressesTheRingedButton) {
    installFocusRing();
    showWindow();
    const KitDialog dialogs[] = {
        {"delete confirmation",
         [](QWidget* w) { return new CommonAlertDialog(
                              "warning_circular", "Delete?", "It goes for good", [](QDialog& d) { d.accept(); }, {}, {}, w); }},
        {"needs the server", [](QWidget* w) { return NoticeDialog::actionRequiresInternetConnection(w); }},
        {"marking codes of a line",
         [](QWidget* w) { return new MarkingCodesDialog("Water", {"CODE-1", "CODE-2", "CODE-3"}, w); }},
        {"table columns",
         [](QWidget* w) {
             const QList<TableColumnOption> columns = {{"name", "Name", true}, {"sku", "SKU", true}, {"stock", "Stock", false}};
             return new TableColumnsSettingsDialog("Columns", columns, nullptr, true, w);
         }},
    };
    for (const auto& kit : dialogs) {
        SCOPED_TRACE(kit.name);
        QPointer<QDialog> dialog = open(kit);
        ASSERT_TRUE(dialog && dialog->isVisible());
        const QList<QWidget*> order = inScreenOrder(tabStops(dialog));
        ASSERT_FALSE(order.isEmpty());
        // Round the ring twice: from the first control on screen, or from the one after the control
        // the dialog gave the keys as it opened.
        const qsizetype start = (order.indexOf(keysOf(dialog)) + 1) % order.size();
        QList<QWidget*> reached;
        for (int i = 0; i < 2 * order.size(); ++i) {
            press(dialog, Qt::Key_Tab);
            QWidget* keys = keysOf(dialog);
            if (qobject_cast<QAbstractButton*>(keys)) {
                EXPECT_TRUE(ringed(keys)) << nameOf(keys).toStdString() << " has the keys without the ring";
            }
            reached.append(keys);
        }
        for (int i = 0; i < reached.size(); ++i) {
            EXPECT_EQ(nameOf(reached[i]).toStdString(), nameOf(order[(start + i) % order.size()]).toStdString()) << "Tab number " << i + 1;
        }
        const int stops = int(order.size());
        close(dialog);

        // Each button, reached by Tab, takes each key, and no other button acts.
        for (int at = 0; at < stops; ++at) {
            for (const auto& p : test::kButtonPressKeys) {
                dialog = open(kit);
                QWidget* target = inScreenOrder(tabStops(dialog)).value(at);
                auto* button = qobject_cast<QAbstractButton*>(target);
                if (!button) {
                    close(dialog);
                    break;
                }
                SCOPED_TRACE(nameOf(button).toStdString() + " by " + p.name);
                for (int i = 0; i < 2 * stops && keysOf(dialog) != button; ++i) press(dialog, Qt::Key_Tab);
                ASSERT_EQ(keysOf(dialog), button);
                QStringList acted;
                for (auto* b : dialog->findChildren<QAbstractButton*>()) {
                    QObject::connect(b, &QAbstractButton::clicked, b, [&acted, b] { acted << nameOf(b); });
                }
                // A button with a menu shows it: what it pressed is the menu that pops up.
                bool menu = false;
                QTimer::singleShot(10, dialog, [&menu] {
                    if (QWidget* popup = QApplication::activePopupWidget()) {
                        menu = true;
                        popup->close();
                    }
                });
                const QString name = nameOf(button);  // a press may take the button away
                press(dialog, p.key, p.modifiers);
                if (menu) EXPECT_TRUE(acted.isEmpty()) << acted.join(", ").toStdString();
                else EXPECT_EQ(acted.join(", ").toStdString(), name.toStdString());
                close(dialog);
            }
        }
    }
}

}  // namespace
}  // namespace tovix::kit_dialog_keys
