#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace telvana
{

// The .env text form: one KEY=VALUE per line. Blank lines and lines starting
// with "#" are skipped; "export " before a key is allowed; a value in matching
// single or double quotes is taken as it stands inside them, an unquoted value
// ends at " #". A later line wins over an earlier one with the same key.
class DotEnv
{
public:
    // Nothing when the text is not UTF-8. A line that is not KEY=VALUE is
    // skipped and described in `problems` ("line 3: not KEY=VALUE").
    static std::optional<QHash<QString, QString>> parse(const QByteArray &text, QStringList *problems = nullptr);
};

} // namespace telvana
