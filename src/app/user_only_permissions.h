#pragma once

#include <QFileDevice>

namespace telvana
{

// Logs and crash reports hold this user's session: only the user may read them.
inline constexpr QFileDevice::Permissions kUserOnlyFile
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
inline constexpr QFileDevice::Permissions kUserOnlyFolder
    = kUserOnlyFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;

} // namespace telvana
