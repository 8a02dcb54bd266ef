#include "app/app_logs.h"

#include <cstdio>

namespace telvana {

AppLogs log;

namespace {
void print(const char *label, const LogTag &tag, const QString &message, const LogError &error)
{
    QString line = QString::fromLatin1(label) + QLatin1Char(' ') + tag.name() + QLatin1Char(':') + message;
    if (error.present())
        line += QStringLiteral("  ERROR: ") + error.text();
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}
} // namespace

// Provisional console output; the batched, rotating log replaces it.
void AppLogs::d(const LogTag &tag, const QString &message, const LogError &error, const QString &)
{
    Q_UNUSED(tag);
    Q_UNUSED(message);
    Q_UNUSED(error);
}

void AppLogs::w(const LogTag &tag, const QString &message, const LogError &error, const QString &)
{
    print("[W]", tag, message, error);
}

void AppLogs::e(const LogTag &tag, const QString &message, const LogError &error, const QString &)
{
    print("[E]", tag, message, error);
}

} // namespace telvana
