#pragma once

// Tests never meet the desktop they run on through its session bus: not its keyring (a run would
// write its sign-in tokens there, or stand behind its prompt), nor a bus the D-Bus libraries would
// find by themselves (the user's runtime socket, or one launched for the X display, which a
// desktop with dbus-x11 does). The session bus address is set to one that connects nowhere, so the
// credential store of every program a test starts (the test program, its drivers, the demo server,
// the application) answers at once that there is none, and the application keeps its credentials
// in memory as it does on a machine without a credential service. A test that needs a keyring
// starts a bus of its own and sets the address to it.
//
// Nor do the windows drawn on an X server take the desktop's look: the toolkit's theme would
// follow the desktop named in the session (its dialog buttons, its own file dialogs), so it is the
// toolkit's plain one, as on a machine without a desktop.

namespace tovix::test {

// The address every test program runs under.
inline constexpr char kNoSessionBus[] = "disabled:";
// The toolkit's theme every test program draws with.
inline constexpr char kPlainTheme[] = "generic";

// Sets both for this process and everything it starts; called first thing by each test program's main.
void leaveDesktopSession();

}  // namespace tovix::test
