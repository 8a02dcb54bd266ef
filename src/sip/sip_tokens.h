#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace telvana::sip
{

// A random token of lower-case letters and digits (tags, Call-IDs, branches).
inline QByteArray randomToken(int length = 10)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::global()->bounded(36)];
    return out;
}

// Header names, parameters and schemes compare without regard to case.
inline bool ieq(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace telvana::sip
