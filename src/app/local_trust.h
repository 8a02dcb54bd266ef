#pragma once

#include <QString>

namespace telvana
{

// Builds of the local profile talk to a registrar on this machine whose
// certificate no public authority signs: the authorities in the file named by
// TELVANA_LOCAL_CA_FILE are trusted besides the system's. Other profiles never
// read the variable. Returns whether a certificate was added.
bool trustLocalAuthorities();

// The same decision for a given profile and file (for tests).
bool trustLocalAuthorities(const QString &profile, const QString &file);

} // namespace telvana
