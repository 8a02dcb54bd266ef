#include "models/call_tag_replaces.h"

#include <QUrl>

namespace telvana
{

QString CallTagReplaces::replacesParameter() const
{
    const QString value = call_id + QStringLiteral(";to-tag=") + to_tag + QStringLiteral(";from-tag=") + from_tag;
    // As a URI component: unreserved characters and !*'() stay, everything else is escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

} // namespace telvana
