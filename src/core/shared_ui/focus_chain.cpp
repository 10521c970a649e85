#include "core/shared_ui/focus_chain.h"

#include <QWidget>

namespace tovix {

QWidget* firstTabStop(QWidget* within) {
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(within) && within->isAncestorOf(w)) return w;
    }
    return nullptr;
}

}  // namespace tovix
