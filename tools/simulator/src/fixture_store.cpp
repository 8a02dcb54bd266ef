/*
 * Reads JSON files into a hash keyed by their path below the folder, and hands values out as
 * copies through find() or by reference through at(), which throws when the name is missing.
 */
#include "fixture_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

namespace telvana::simulator
{

QStringList FixtureStore::loadFolder(const QString &folder)
{
    QStringList failed;
    const QDir root(folder);
    QDirIterator it(folder, { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failed << path;
            continue;
        }
        const QByteArray text = file.readAll();
        // With exceptions off, malformed text gives a discarded value, so one bad file doesn't
        // stop the rest.
        Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (value.is_discarded()) {
            failed << path;
            continue;
        }
        QString name = root.relativeFilePath(path);
        name.chop(5); // ".json"
        // Inserting replaces an equal name, which lets a later folder override an earlier one.
        m_items.insert(name, std::move(value));
    }
    return failed;
}

std::optional<Json> FixtureStore::find(const QString &name) const
{
    const auto it = m_items.constFind(name);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

// The reference points into the hash, so don't keep it across a later loadFolder() or set().
const Json &FixtureStore::at(const QString &name) const
{
    const auto it = m_items.constFind(name);
    if (it == m_items.constEnd())
        throw std::runtime_error("no fixture " + name.toStdString());
    return *it;
}

QStringList FixtureStore::names() const
{
    QStringList out = m_items.keys();
    out.sort();
    return out;
}

} // namespace telvana::simulator
