#pragma once

namespace telvana
{

class QorApp;

// The driver of the end-to-end tests, compiled only into test builds
// (TELVANA_TEST_DRIVER) and inert there unless TELVANA_TEST_HOOKS=1 is
// set. Route changes, the first painted frame and the first paint of each
// route's page ("painted <route>") are written to standard error as
// "telvana-test: ..." lines; lines on standard input drive the
// window, and every command answers with one such line (docs/end-to-end-tests.md).
//
// A selector names a widget by its objectName or by the text it shows;
// "a/b" is a widget b inside a widget a; a selector in double quotes is one
// name or text that may hold blanks and slashes. Visible widgets are preferred.
//
//   click <selector>            "clicked <selector>" | "missing ..." | "disabled ..."
//   tab <selector> <index|title> clicks a tab of that tab bar: "tabbed <selector>"
//   type <selector> <text>      types into that field: "typed <selector>"
//   choose <selector> <item>    picks an item (its text, or its index) of a drop-down list (or
//                               of the one inside the widget), or of the menu a button opens;
//                               the item may be quoted: "chose <selector>" | "missing ..."
//   keys <text>                 types into the focused field: "typed"
//   key <name> [selector]       a key such as Return, Escape, Backspace: "pressed <name>"
//   wait <selector> [ms]        "shown <selector>" once visible, else "timeout <selector>"
//   gone <selector> [ms]        "gone <selector>" once hidden or destroyed, else "timeout <selector>"
//   text <selector>             "text <selector>: <shown texts joined by ' | '>" (a list
//                               view's texts are its rows', e.g. a chat's messages)
//   checked <selector>          "checked <selector>: yes|no" for a check box (or the first one
//                               inside the widget), else "missing <selector>"
//   where <selector>            "where <selector>: <x> <y> <width> <height>" on the screen
//                               (for a click through the X server), else "missing ..."
//   dump                        "dump <objectName>|<class>|<text>" per visible widget, then "dump end"
//   line                        the SIP line as the avatar shows it: "line up|down [registered]" | "line none"
//   close                       asks the window to close, as the window manager does: "close requested"
//   minimize                    minimises the window, as its title bar's button does: "minimized"
//   window                      "window visible|hidden normal|minimized"
//   route                       "route <name>"
//   routes                      "routes <name> <name> ...", the first route first; "-<content>" a dialog or sheet
//   grab <file>                 "grabbed ok|failed <file>"
//   quit
//
// The sign-in page keeps its own commands: "username X", "password X",
// "tap <projectId> <sip>". Links the application would open in the browser
// are written as "opened <url>" instead. TELVANA_TEST_CA_FILE may name a PEM
// file of certificate authorities the test's servers use, trusted in
// addition to the system's. Returns whether the driver was installed.
bool installTestDriver(QorApp &root);

} // namespace telvana
