#pragma once

namespace telvana {

class QorApp;

// The driver of the end-to-end tests, inert unless TELVANA_TEST_HOOKS=1 is
// set: route changes and the first painted frame are written to standard
// error as "telvana-test: ..." lines, and lines on standard input drive the
// sign-in page ("username X", "password X", "click login", "tap <projectId>
// <sip>", "route", "grab <file>", "quit"). Returns whether it was installed.
bool installTestDriver(QorApp &root);

} // namespace telvana
