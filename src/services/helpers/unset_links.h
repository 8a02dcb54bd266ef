#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace telvana
{

// Collects the names of the links of a `...Links` struct that are left empty:
// a link the application's composition leaves empty is a dead button.
//
//   QStringList unsetLinks() const { return UnsetLinks()("send", send)("open", open).names(); }
class UnsetLinks
{
public:
    template <class Signature> UnsetLinks &operator()(const char *name, const std::function<Signature> &link)
    {
        if (!link)
            m_names.append(QString::fromLatin1(name));
        return *this;
    }
    template <class T> UnsetLinks &operator()(const char *name, const T *pointer)
    {
        if (!pointer)
            m_names.append(QString::fromLatin1(name));
        return *this;
    }
    // The unset links of a struct held under `prefix`, as "prefix.name".
    UnsetLinks &nested(const char *prefix, const QStringList &names)
    {
        for (const QString &name : names)
            m_names.append(QString::fromLatin1(prefix) + QLatin1Char('.') + name);
        return *this;
    }
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
};

} // namespace telvana
