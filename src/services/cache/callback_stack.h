#pragma once

#include "app/app_logs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace telvana
{

// A callback that is skipped once its context object is gone, so that a late
// result never reaches a destroyed object.
template <typename T> class GuardedCallback
{
public:
    GuardedCallback() = default;
    GuardedCallback(std::function<void(const T &)> callback, const QObject *context = nullptr)
        : m_callback(std::move(callback))
        , m_context(context)
        , m_hasContext(context != nullptr)
    {
    }

    explicit operator bool() const { return static_cast<bool>(m_callback); }
    bool isAlive() const { return m_callback && (!m_hasContext || !m_context.isNull()); }
    // Calls the callback unless its context is gone.
    void operator()(const T &value) const
    {
        if (isAlive())
            m_callback(value);
    }

private:
    std::function<void(const T &)> m_callback;
    QPointer<const QObject> m_context;
    bool m_hasContext = false;
};

// The callbacks waiting for the next background result; the last pushed is on top.
// Callbacks cannot be compared, so every push adds one.
template <typename T> class CallbackStack
{
public:
    void push(GuardedCallback<T> callback)
    {
        log.d("CallbackStack", QStringLiteral("push"));
        m_items.append(std::move(callback));
    }

    std::optional<GuardedCallback<T>> pop()
    {
        log.d("CallbackStack", QStringLiteral("pop"));
        if (m_items.isEmpty())
            return std::nullopt;
        return m_items.takeLast();
    }

    bool isEmpty() const { return m_items.isEmpty(); }
    bool isNotEmpty() const { return !m_items.isEmpty(); }
    qsizetype size() const { return m_items.size(); }
    void clear() { m_items.clear(); }

private:
    QList<GuardedCallback<T>> m_items;
};

} // namespace telvana
