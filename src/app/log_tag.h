#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <type_traits>
#include <typeinfo>

namespace telvana
{

// Names the source of a log line: a text, or an object (its type name and,
// while object identity is on, its identity).
class LogTag
{
public:
    LogTag(const char *text)
        : m_name(QString::fromUtf8(text))
        , m_isText(true)
    {
    }
    LogTag(const QString &text)
        : m_name(text)
        , m_isText(true)
    {
    }
    template <typename T, typename = std::enable_if_t<std::is_class_v<T>>>
    LogTag(const T *object)
        : m_name(typeNameOf(typeid(*object)))
        , m_identity(reinterpret_cast<quintptr>(static_cast<const void *>(object)))
    {
    }

    const QString &name() const { return m_name; }
    bool isText() const { return m_isText; }
    quintptr identity() const { return m_identity; }
    // The object's identity as a whole number, fixed for the object's lifetime.
    quint32 identityHash() const { return static_cast<quint32>((m_identity >> 4) & 0x3fffffffu); }

    // Demangled, without namespaces: "telvana::CoreBloc" gives "CoreBloc".
    // Computed once per type.
    static QString typeNameOf(const std::type_info &type);

private:
    QString m_name;
    quintptr m_identity = 0;
    bool m_isText = false;
};

// The error part of a log line: any text, or an exception's what().
class LogError
{
public:
    LogError() = default;
    LogError(const char *text)
        : m_text(QString::fromUtf8(text))
        , m_present(true)
    {
    }
    LogError(const QString &text)
        : m_text(text)
        , m_present(true)
    {
    }
    LogError(const std::exception &error)
        : m_text(QString::fromUtf8(error.what()))
        , m_present(true)
    {
    }

    bool present() const { return m_present; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    bool m_present = false;
};

} // namespace telvana
