/*
 * Turns a tap on a chat medium into one action. The medium's record is read from its custom
 * properties, mediaTapAction picks the case from the medium and from whether a record was found,
 * and a link or ReceivedFileOpener then does the work. Opening finishes later, in a callback that
 * acts only on failure.
 */
#include "bloc/messenger_dialog_chat/components/on_tap_media_widget.h"

#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/components/media_rules.h"
#include "bloc/messenger_dialog_chat/components/received_file_opener.h"
#include "services/localization.h"
#include "ui/notifications/snackbars.h"

#include <QPointer>
#include <QWidget>
#include <exception>

namespace telvana
{

std::optional<MessengerDialogMedia> dialogMediaOf(const ChatMedia &media)
{
    if (!media.customProperties.is_object())
        return std::nullopt;
    const auto entry = media.customProperties.find("media");
    if (entry == media.customProperties.end() || !entry->is_object())
        return std::nullopt;
    try {
        return MessengerDialogMedia::fromMap(*entry);
    } catch (const std::exception &error) {
        // A malformed record is logged and then counts as no record.
        log.e("onTapMedia", QStringLiteral("dialogMediaOf: unreadable media record"), error);
        return std::nullopt;
    }
}

void onTapMedia(QWidget *screen, const ChatMedia &media, const MediaTapLinks &links)
{
    const std::optional<MessengerDialogMedia> dialogMedia = dialogMediaOf(media);
    switch (mediaTapAction(media, dialogMedia.has_value())) {
    case MediaTapAction::none:
        return;
    case MediaTapAction::cancelDownload:
        // Reading the record here relies on mediaTapAction choosing this case only when it was
        // told that a record exists.
        if (links.cancelDownload)
            links.cancelDownload(*dialogMedia);
        return;
    case MediaTapAction::download:
        if (links.download)
            links.download(*dialogMedia);
        return;
    case MediaTapAction::open:
        break;
    }
    // The callback outlives this call, so it keeps copies of the name and the reload function, and
    // a guarded pointer that turns null with the screen.
    QPointer<QWidget> mounted(screen);
    const QString fileName = media.fileName;
    const std::function<void()> reload = links.reload;
    ReceivedFileOpener::open(*media.url, screen, [mounted, fileName, reload](bool opened) {
        if (opened || !mounted)
            return;
        SnackBarAlert::show(
            mounted, translate(QStringLiteral("Failed to open file"), { { QStringLiteral("name"), fileName } }));
        if (reload)
            reload();
    });
}

} // namespace telvana
