#pragma once

// What each page of the shell lays over itself: its sheets, dialogs, pop-up menus and panels, and
// how a person opens and leaves each one. The walkthrough that opens every page reads it, so a
// sheet added here is walked at once.

#include <QKeySequence>
#include <QList>
#include <QString>

namespace tovix::app {

struct PageSheet {
    // The object name of the widget shown while it is open.
    QString name;
    // The page's key that opens it; empty where only a button or a row does.
    QKeySequence key;
    // The object name of the page's button that opens it; empty where only a key or a row does.
    QString button;
    // The object name of the page's list whose marked row Enter opens it; empty for none.
    QString row;
    // The object name of its own button that closes it without acting; empty for none.
    QString closeButton;
    // Escape closes it.
    bool escapeCloses = true;
    // A click beside it, on the page, closes it.
    bool outsideClickCloses = false;
    // Its key (or, without one, its button) closes it again.
    bool toggles = false;
    // It runs a loop of its own until it closes (a dialog the page waits for).
    bool blocking = false;
    // What must be on the page before it can open (a line in the cart, say): said, not built.
    QString needs;
    // The name of the page's sheet it opens over (its button lies there); empty: the page itself.
    QString over;
};

struct PageSheets {
    QString route;
    QList<PageSheet> sheets;
    // A page opened from another one rather than from the side menu: that page's route.
    QString openedFrom;
};

// Every page of the shell, by route, with what it opens.
const QList<PageSheets>& pageSheets();
// The entry of one route, or null.
const PageSheets* pageSheetsOf(const QString& route);

}  // namespace tovix::app
