#pragma once

namespace telvana {

class QorApp;

// The driver of the end-to-end tests, inert unless TELVANA_TEST_HOOKS=1 is
// set: route changes and the first painted frame are written to standard
// error as "telvana-test: ..." lines, and lines on standard input drive the
// sign-in page ("username X", "password X", "click login", "click google",
// "tap <projectId> <sip>", "route", "grab <file>", "quit"). Links the
// application would open in the browser are written as "opened <url>"
// instead. Returns whether it was installed.
bool installTestDriver(QorApp &root);

} // namespace telvana
