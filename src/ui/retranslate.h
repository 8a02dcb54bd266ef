#pragma once

#include <QObject>
#include <functional>

namespace telvana
{

// Runs apply now and again whenever the language changes, for as long as the
// context object lives. Kit views that translate their own keys use it.
void retranslateOnLanguageChange(QObject *context, std::function<void()> apply);

} // namespace telvana
