#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace telvana
{

// The key-value preferences file under every local store: a JSON object of
// text entries, read once into memory. Reads come from memory; writes update
// memory at once and reach the file shortly after, atomically (temporary file,
// then rename) and readable by the user only. Pending writes are flushed
// before the application quits.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesStore(QString filePath, QObject *parent = nullptr);
    ~PreferencesStore() override;

    // The file used when none is named: "preferences.json" in the
    // application-data folder.
    static QString defaultFilePath();

    // Reads the file. A missing file is an empty store; a file whose text is
    // not a JSON object of texts throws json::FormatError.
    void open();
    void reload() { open(); }

    std::optional<QString> value(const QString &name) const;
    QStringList names() const { return m_entries.keys(); }
    void setValue(const QString &name, const QString &value);
    void remove(const QString &name);
    void clear();

    // Writes what is pending now; false when the file cannot be written.
    bool flush();
    bool hasPendingWrite() const { return m_dirty; }
    const QString &filePath() const { return m_filePath; }

private:
    void scheduleWrite();

    QString m_filePath;
    QHash<QString, QString> m_entries;
    bool m_dirty = false;
    bool m_writeScheduled = false;
};

} // namespace telvana
