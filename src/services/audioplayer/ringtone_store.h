#pragma once

#include <QString>
#include <stdexcept>

namespace telvana
{

// A ringtone that cannot be taken; what() is the translated text to show.
class RingtoneRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The employee's own ringtones live only in the application's data folder
// ("sounds" under it), each under a bare file name. Nothing here ever touches
// a file outside that folder.
class RingtoneStore
{
public:
    // The folder of the stored ringtones (created on demand).
    static QString folder();

    // The stored file of a bare name, or an empty text when the name is not a
    // bare file name or no such file is stored.
    static QString storedPath(const QString &fileName);

    // Copies the picked file into the folder under `fileName` (the picked
    // file's own bare name): the content must be a sound; it is written to a
    // temporary file first and renamed over any earlier copy of that name, so
    // a failure leaves the earlier copy as it was. Throws RingtoneRefused.
    static void install(const QString &sourcePath, const QString &fileName);

    // Removes the stored copy of a bare name; any other name, or a missing
    // file, removes nothing. Returns whether a file was removed.
    static bool remove(const QString &fileName);

    // Whether the file's content is a sound (judged by its bytes, not its name).
    static bool isSoundFile(const QString &path);
};

} // namespace telvana
