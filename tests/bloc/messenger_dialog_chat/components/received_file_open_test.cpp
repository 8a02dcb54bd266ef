// Opening received files through the desktop's real default-program lookup:
// a test handler registered in this test's own XDG folders records what the
// desktop asked it to open. Allow-listed kinds open; launchers and scripts
// are only shown in their folder.
#include "bloc/messenger_dialog_chat/components/on_tap_media_widget.h"
#include "bloc/messenger_dialog_chat/components/received_file_opener.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Writes a file, creating its folders first and replacing earlier content. The extra permissions
// are added to the default ones. A failed ASSERT leaves only this function, which must return void
// for that, so the caller carries on.
void write(const QString &path, const QByteArray &content, QFileDevice::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

// Builds a private desktop setup for each test: a handler script, three desktop entries that call
// it with different words, and the list that makes them the defaults. The word at the start of
// each recorded line then tells which entry was used.
class ReceivedFileOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so a machine without an opener does not
        // report a failure.
        if (ReceivedFileOpener::defaultProgramCommand().isEmpty())
            GTEST_SKIP() << "no desktop opener (xdg-open or gio) on this machine";
        ASSERT_TRUE(home.isValid());
        // The opener consults the desktop's default programs only when it
        // believes a graphical session is there (xdg-open falls back to text
        // browsers otherwise) and asks a named desktop's own tool when one is
        // set: the test names a display and no desktop, whatever the machine has.
        qputenv("DISPLAY", ":telvana-test");
        for (const char *name : { "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "BROWSER" })
            qunsetenv(name);
        // These two folders take the place of the user's own applications and associations. The
        // variables are set in this process because the programs it starts inherit them.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        record = home.filePath(QStringLiteral("calls.txt"));
        const QString handler = home.filePath(QStringLiteral("handler.sh"));
        // Each call appends its two arguments as one line, for example "open" followed by the path
        // of the PDF. The script needs the execute bit because the desktop entries start it
        // directly.
        write(
            handler, QStringLiteral("#!/bin/sh\necho \"$1 $2\" >> '%1'\n").arg(record).toUtf8(), QFileDevice::ExeOwner);
        const QString apps = home.filePath(QStringLiteral("data/applications/"));
        // arg() fills only numbered places such as %1, so %f stays in the entry, where the desktop
        // replaces it with the file to open.
        write(apps + QStringLiteral("telvana-test-open.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test viewer\nExec=%1 open %f\n"
                           "MimeType=application/pdf;\n")
                .arg(handler)
                .toUtf8());
        // Folders have the type inode/directory, so showing a file in its folder arrives here and
        // is recorded with the word "folder".
        write(apps + QStringLiteral("telvana-test-folder.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test folders\nExec=%1 folder %f\n"
                           "MimeType=inode/directory;\n")
                .arg(handler)
                .toUtf8());
        // Were a launcher or a script ever handed to its program, this would record it.
        write(apps + QStringLiteral("telvana-test-run.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test runner\nExec=%1 run %f\n"
                           "MimeType=application/x-desktop;application/x-shellscript;text/x-shellscript;\n")
                .arg(handler)
                .toUtf8());
        // Names a default for each type, so the lookup does not depend on what else is installed.
        // Shell scripts are listed under two type names, so the runner is found whichever one the
        // machine reports.
        write(home.filePath(QStringLiteral("config/mimeapps.list")),
            QByteArray("[Default Applications]\napplication/pdf=telvana-test-open.desktop\n"
                       "inode/directory=telvana-test-folder.desktop\n"
                       "application/x-desktop=telvana-test-run.desktop\n"
                       "application/x-shellscript=telvana-test-run.desktop\n"
                       "text/x-shellscript=telvana-test-run.desktop\n"));
    }

    // Waits (bounded) until the handler has recorded `count` lines.
    QStringList calls(int count)
    {
        // After ten seconds the lines found so far are returned, so a failed comparison shows what
        // was recorded instead of hanging.
        QDeadlineTimer deadline(10000);
        QStringList lines;
        while (!deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            // The record is written by other processes, so it is opened afresh on each round. That
            // it does not exist yet simply means no call has arrived.
            QFile file(record);
            if (file.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // More lines than asked for are returned as well, so an unexpected extra call
                // already recorded makes an exact comparison fail.
                if (lines.size() >= count)
                    return lines;
            }
            QThread::msleep(20);
        }
        return lines;
    }

    // Turns the callback into a return value. An empty result means no answer yet, unlike an
    // answer of false; if none comes within ten seconds, the call counts as failed.
    bool openAndWait(const QString &path)
    {
        QObject context;
        std::optional<bool> result;
        ReceivedFileOpener::open(path, &context, [&](bool ok) { result = ok; });
        QDeadlineTimer deadline(10000);
        while (!result && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return result.value_or(false);
    }

    QTemporaryDir home;
    QString record;
};

} // namespace

TEST_F(ReceivedFileOpen, APdfOpensWithItsDefaultProgramLaunchersAndScriptsAreRevealed)
{
    const QString downloads = home.filePath(QStringLiteral("Downloads/Telvana"));
    const QString pdf = downloads + QStringLiteral("/invoice.pdf");
    const QString desktop = downloads + QStringLiteral("/offer.desktop");
    const QString script = downloads + QStringLiteral("/install.sh");
    write(pdf, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // If this launcher were run, the handler would record a line beginning with "pwned", which the
    // exact comparison below would catch.
    write(desktop,
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Offer\nExec=%1 pwned\n")
            .arg(home.filePath(QStringLiteral("handler.sh")))
            .toUtf8(),
        QFileDevice::ExeOwner);
    // The script is executable, so the file's permissions are not what keeps it from running.
    write(script, "#!/bin/sh\ntouch pwned\n", QFileDevice::ExeOwner);

    ASSERT_TRUE(openAndWait(pdf));
    // Waiting for the PDF's line before opening the next file fixes the order, because each
    // handler is a separate process. The two folder lines are identical, so their order does not
    // matter.
    ASSERT_EQ(calls(1), (QStringList { "open " + pdf }));
    // Revealing counts as success too, so true does not mean that the file itself was opened.
    ASSERT_TRUE(openAndWait(desktop));
    ASSERT_TRUE(openAndWait(script));
    const QStringList recorded = calls(3);
    EXPECT_EQ(recorded, (QStringList { "open " + pdf, "folder " + downloads, "folder " + downloads }));
    EXPECT_FALSE(QFile::exists(downloads + QStringLiteral("/pwned")));
}

TEST_F(ReceivedFileOpen, ATapOnADeletedFileSaysSoAndReloads)
{
    QWidget window;
    auto *navigator = new Navigator(&window);
    navigator->resize(400, 710);
    auto *page = new QWidget;
    navigator->push(page, QStringLiteral("/dialog"));
    window.resize(400, 710);
    window.show();

    ChatMedia media;
    media.fileName = QStringLiteral("contract.pdf");
    // The "gone" folder is never created, so the path looks like that of a download deleted
    // afterwards.
    media.url = home.filePath(QStringLiteral("gone/contract.pdf"));
    media.customProperties = Json::object();
    MessengerDialogMedia stored;
    stored.id = QStringLiteral("m-1");
    stored.fileName = QStringLiteral("contract.pdf");
    stored.fileType = QStringLiteral("file");
    stored.size = 10;
    stored.status = 1;
    // The stored record travels as JSON under the "media" key, and the links receive it rebuilt as
    // a MessengerDialogMedia.
    media.customProperties["media"] = stored.toJson();
    // Stops here if the record cannot be read back, since later checks would then fail for a
    // misleading reason.
    ASSERT_TRUE(dialogMediaOf(media)) << "the fixture's media record must be readable";
    int reloads = 0;
    QList<QString> cancelled;
    QList<QString> downloads;
    MediaTapLinks links;
    links.reload = [&] { ++reloads; };
    links.cancelDownload = [&](const MessengerDialogMedia &m) { cancelled.append(m.id); };
    links.download = [&](const MessengerDialogMedia &m) { downloads.append(m.id); };
    onTapMedia(page, media, links);
    QDeadlineTimer deadline(5000);
    // The reload may come after onTapMedia has returned, so events are processed until it does or
    // five seconds have passed.
    while (reloads == 0 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(reloads, 1);
    SnackBarHost *host = navigator->snackBarHost();
    // Asserted because current() is dereferenced in the next check.
    ASSERT_TRUE(host->isShowing());
    EXPECT_TRUE(host->current()->message.contains("contract.pdf")) << host->current()->message.toStdString();

    // A running download is cancelled; one not yet fetched is started.
    media.isUploading = true;
    // With both flags set the tap cancels, so a running transfer takes precedence over a needed
    // download. Once isUploading is cleared, the same tap starts the download, and each list ends
    // with one entry.
    media.needsDownload = true;
    onTapMedia(page, media, links);
    media.isUploading = false;
    onTapMedia(page, media, links);
    EXPECT_EQ(cancelled, (QList<QString> { "m-1" }));
    EXPECT_EQ(downloads, (QList<QString> { "m-1" }));
    EXPECT_FALSE(QFile::exists(record)); // nothing was handed to a program
}
