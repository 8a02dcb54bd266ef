#pragma once

#include "app/log_tag.h"

#include <QString>

namespace telvana {

// The one application log. Every class logs through it with itself (or a
// text) as the tag:  log.d(this, "close");  log.e("bootstrap", "init", error);
class AppLogs {
public:
    void d(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});
    void w(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});
    void e(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});
};

// The process-wide log.
extern AppLogs log;

} // namespace telvana
