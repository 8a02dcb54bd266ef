#pragma once

#include "models/extended_call.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace telvana
{

// Live calls by id, in the order in which they arrived. The records are
// shared: a copy of the map holds the very same ExtendedCall objects.
class CallMap
{
public:
    using Entry = std::pair<QString, ExtendedCallPtr>;

    // The call under id, or nullptr.
    ExtendedCallPtr value(const QString &id) const
    {
        for (const Entry &entry : m_entries)
            if (entry.first == id)
                return entry.second;
        return nullptr;
    }
    bool contains(const QString &id) const { return value(id) != nullptr; }
    // A new id goes to the end; a known id keeps its place and takes the record.
    void insert(const QString &id, ExtendedCallPtr call)
    {
        for (Entry &entry : m_entries) {
            if (entry.first == id) {
                entry.second = std::move(call);
                return;
            }
        }
        m_entries.emplace_back(id, std::move(call));
    }
    bool remove(const QString &id)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == id) {
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { m_entries.clear(); }

    int size() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry &entry : m_entries)
            out.append(entry.first);
        return out;
    }
    // The first call in arrival order, or nullptr.
    ExtendedCallPtr first() const { return m_entries.empty() ? nullptr : m_entries.front().second; }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

using CallMapPtr = std::shared_ptr<CallMap>;

} // namespace telvana
