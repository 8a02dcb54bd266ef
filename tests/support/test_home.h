#pragma once

namespace telvana::test
{

// Points HOME and the XDG folders at a fresh temporary folder before the Qt
// application object exists, so that no test reads or writes the real user's
// files. TELVANA_TEST_KEEP_HOME=1 keeps the environment as it is.
void isolateHome();

} // namespace telvana::test
