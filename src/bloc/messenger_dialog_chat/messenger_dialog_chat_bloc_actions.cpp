/*
 * Handles what the user does in an open dialog: sending texts and files, choosing files,
 * downloads, templates, requests to the client and the mobile data setting. A sent text appears as
 * a local message before the request is made, while files appear once their copies and upload
 * addresses are ready. Failed sends end in _handleMessageError(), which alerts and reloads the
 * dialog. Handlers that wait and then emit a loaded state look it up again first, since other
 * events may have replaced it.
 */
#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/settings_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/localization.h"

#include <QUrl>
#include <stdexcept>
#include <vector>

namespace telvana
{

namespace
{

MessengerDialogSnackBarEvent alert(QString text)
{
    return { std::move(text), MessengerDialogSnackBarType::alert };
}

} // namespace

// Built once on the first call and shared by reference afterwards. QStringList::contains() is case
// sensitive by default, so the entries must stay lower case.
const QStringList &messengerDialogAllowedExtensions()
{
    static const QStringList all = [] {
        QStringList out;
        out << PlatformFileExtension::imageExtensions() << PlatformFileExtension::audioExtensions()
            << PlatformFileExtension::videoExtensions();
        out << QStringList { QStringLiteral("pdf"), QStringLiteral("xls"), QStringLiteral("xlsx"),
            QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("dot"), QStringLiteral("dotx"),
            QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("rtf"), QStringLiteral("txt"),
            QStringLiteral("log"), QStringLiteral("csv"), QStringLiteral("odt"), QStringLiteral("ods"),
            QStringLiteral("odp"), QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("tar"),
            QStringLiteral("gz"), QStringLiteral("7z") };
        return out;
    }();
    return all;
}

// Files already chosen are kept without a second check; each added one passes the format test,
// then the size test, and the count is cut at the end. With a limit of ten, 8 chosen and 4 added
// of which one is too large, 11 remain, the last is cut, and the notices are the size one followed
// by the count one.
CheckedFiles checkSelectedFiles(
    const QList<PlatformFile> &chosen, const QList<PlatformFile> &added, MessengerIntegrations integration)
{
    CheckedFiles out;
    out.files = chosen;
    for (const PlatformFile &file : added) {
        const QString extension = PlatformFileExtension::extensionOf(file.name);
        if (!messengerDialogAllowedExtensions().contains(extension)) {
            out.notices.append(alert(translate("Unsupported file format")));
            // Skips the size test, so a refused file yields one notice.
            continue;
        }
        const MediaType kind = PlatformFileExtension::mediaType(file.name);
        // A file exactly at the limit is accepted.
        if (file.size > getSizeLimit(integration, kind)) {
            out.notices.append(alert(translate(QStringLiteral("File is too large"),
                { { QStringLiteral("name"), file.name },
                    { QStringLiteral("size"), getReadableSizeLimit(integration, kind) } })));
            // Describes this batch alone, as the flag starts false on each call.
            out.isFileSizeExceeded = true;
            continue;
        }
        out.files.append(file);
    }
    // Counted after the refusals, so refused files take up no places. The cut is made at the end,
    // which favours files chosen earlier.
    if (out.files.size() > maxFilesPerPick) {
        out.notices.append(alert(translate(QStringLiteral("Files count limit exceeded"),
            { { QStringLiteral("limit"), QString::number(maxFilesPerPick) } })));
        out.files = out.files.mid(0, maxFilesPerPick);
    }
    return out;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogSendTextMessageEvent(
    MessengerDialogSendTextMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || !m_chatListService)
        co_return;
    // Text of nothing but whitespace is dropped silently, and the trimmed form is both shown and
    // sent.
    const QString text = event.text.trimmed();
    if (text.isEmpty())
        co_return;
    // A template text is sent like any other: shown at once, and a failure reported.
    bool sent = false;
    // `sent` is held by reference and lives in the handler's frame, which outlasts the awaited
    // work.
    std::function<QCoro::Task<>()> work = [this, emitter, loaded, text, &sent]() -> QCoro::Task<> {
        MessengerDialogChatMessage local = MessengerDialogChatMessage::templateMessage();
        local.text = text;
        MessengerDialogLoadedState next = *loaded;
        // The list runs from newest to oldest, so a new message goes to the front.
        next.dialog.messages.prepend(local);
        // Taken before the state is moved away; the service receives the list with the local
        // message included.
        const QList<MessengerDialogChatMessage> messages = next.dialog.messages;
        emitter(std::move(next));
        // Caught here so that a failed send does not reach attempt(), which would replace the
        // whole dialog with the error state. A thrown error and a refusal both end as sent ==
        // false.
        try {
            sent = co_await m_chatListService->onSendTextMessage(messages, m_sessionId, text);
        } catch (...) {
            log.e(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent"),
                LogError(failureLogText(std::current_exception())));
            sent = false;
        }
    };
    const bool ok
        = co_await attemptOrShowError(QStringLiteral("_onMessengerDialogChatSendMessageEvent"), emitter, work, false);
    // Reached when the work failed outside the inner try. The snack bar was turned off in the call
    // above, so the failure is reported once, by _handleMessageError().
    if (!ok) {
        if (!emitter.isDone())
            _handleMessageError(emitter);
        co_return;
    }
    if (!sent && !emitter.isDone())
        _handleMessageError(emitter);
}

// Gathers local copies and upload addresses, builds one local message per file, passes the batch
// to the service and then shows the messages. The files come from the event, not from the state's
// own list.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogSendMediaMessageEvent(
    MessengerDialogSendMediaMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogSendMediaMessageEvent"));
    if (!loadedState() || event.files.isEmpty() || !m_chatListService)
        co_return;
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // Copies and upload addresses of every file start at once.
        std::vector<QCoro::Task<QString>> copies;
        // QCoro tasks start when created, so filling these vectors already runs the work side by
        // side.
        std::vector<QCoro::Task<QString>> addresses;
        const QString dialogId = m_dialogId;
        for (const PlatformFile &file : event.files) {
            // A file without a path exists just as bytes in memory and is written out from those.
            if (!file.path.isEmpty())
                copies.push_back(m_media.copyFileToAppMemory(dialogId, file.path));
            else
                copies.push_back(m_media.copyVirtualFileToAppMemory(file.bytes, dialogId, file.name));
            addresses.push_back(m_messenger.getMediaUploadUrl(dialogId));
        }
        QStringList localPaths;
        QStringList uploadUrls;
        // Awaited in the order of creation, so localPaths[i] and uploadUrls[i] belong to
        // event.files[i] whichever finishes first.
        for (auto &copy : copies)
            localPaths.append(co_await std::move(copy));
        for (auto &address : addresses)
            uploadUrls.append(co_await std::move(address));
        if (emitter.isDone())
            co_return;
        // Fetched after the waits, so messages that arrived during the copying are included.
        const MessengerDialogLoadedState *loaded = loadedState();
        if (!loaded || !m_chatListService)
            co_return;
        QList<MessengerDialogChatMessage> messages = loaded->dialog.messages;
        for (qsizetype i = 0; i < event.files.size(); ++i) {
            const PlatformFile &file = event.files[i];
            // The media id is the last segment of the address path; path() leaves out the query.
            // An address with the path /upload/abc and a query gives abc.
            const QString mediaId = QUrl(uploadUrls[i]).path().section(u'/', -1);
            // The service is called after this loop, so one address without an id fails the whole
            // batch before any file is handed over.
            if (mediaId.isEmpty())
                throw std::runtime_error("The upload address has no media id");
            const MediaType kind = PlatformFileExtension::mediaType(file.name);
            // The part after the last dot is used: "a.tar.gz" gives "gz", and a name without a dot
            // is used whole.
            const qsizetype dot = file.name.lastIndexOf(u'.');
            MessengerDialogMedia media;
            media.id = mediaId;
            media.fileName = file.name;
            media.fileType = mediaTypeName(kind);
            media.mimeType = MessengerMimeType { kind, dot >= 0 ? file.name.mid(dot + 1) : file.name, {} };
            media.size = file.size;
            media.status = 1;
            media.thumbnail = false;
            MessengerDialogChatMessage local = MessengerDialogChatMessage::templateMessage();
            local.media = QList<MessengerDialogMedia> { media };
            // Each file goes to the front, so files A and B end up as B, A and then the older
            // messages.
            messages.prepend(local);
        }
        m_chatListService->onSendMediaMessages(event.files, localPaths, messages, uploadUrls);
        // Asked again, because the state may have changed during the service call.
        if (const MessengerDialogLoadedState *now = loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.dialog.messages = messages;
            // The files are now messages, so the selection and its type are cleared together.
            next.files.clear();
            next.attachmentsType.reset();
            emitter(std::move(next));
        }
    };
    const bool ok
        = co_await attemptOrShowError(QStringLiteral("_onMessengerDialogSendMediaMessageEvent"), emitter, work, false);
    // The single report of a failed send, since attemptOrShowError() was told not to notify.
    if (!ok && !emitter.isDone())
        _handleMessageError(emitter);
}

// Checks the new files against those already chosen, shows the notices in their order, then stores
// the accepted list, its type and the size flag in one state.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogFilesAddedEvent(
    MessengerDialogFilesAddedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatFilesAddedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    const CheckedFiles checked = checkSelectedFiles(loaded->files, event.files, m_integration);
    for (const MessengerDialogSnackBarEvent &notice : checked.notices)
        emitter.presentation(notice);
    // Both values are read before the emit, which replaces the state that `loaded` points into.
    const qsizetype before = loaded->files.size();
    const std::optional<AttachmentsType> previousType = loaded->attachmentsType;
    MessengerDialogLoadedState next = *loaded;
    next.files = checked.files;
    next.attachmentsType = event.attachmentsType;
    next.isFileSizeExceeded = checked.isFileSizeExceeded;
    emitter(std::move(next));
    // The popup opens only when the number of files changed. With 3 chosen and one refused the
    // count stays 3 and just the notice appears; the same holds when ten are chosen and an
    // eleventh is cut.
    if (checked.files.size() != before && !checked.files.isEmpty())
        emitter.presentation(MessengerDialogShowMediaPopupEvent { previousType });
    co_return;
}

// An index outside the list is ignored, because removeAt() requires a valid one. The attachments
// type stays set even when the last file goes.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogFileRemovedEvent(
    MessengerDialogFileRemovedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogFileRemovedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || event.index < 0 || event.index >= loaded->files.size())
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.files.removeAt(event.index);
    emitter(std::move(next));
    co_return;
}

// Also resets the type, so the next files added report no previous type to the popup.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogAllFilesRemovedEvent(
    MessengerDialogMediaPopupClosedEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatFilesRemovedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.files.clear();
    next.attachmentsType.reset();
    emitter(std::move(next));
    co_return;
}

// A download is not started while a cancel of the same media is still running, which keeps the two
// from overlapping.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogDownloadFileEvent(
    MessengerDialogDownloadFileEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Download media ") + event.media.id);
    if (m_cancellingDownloads.contains(event.media.id))
        co_return;
    m_media.startManualDownload(m_dialogId, event.media);
}

// The id stays in m_cancellingDownloads for the length of the cancel; meanwhile further cancels
// and downloads of that media are ignored.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCancelDownloadEvent(
    MessengerDialogCancelDownloadEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Cancel download media ") + event.media.id);
    const QString id = event.media.id;
    if (m_cancellingDownloads.contains(id))
        co_return;
    m_cancellingDownloads.append(id);
    std::weak_ptr<bool> alive = m_alive;
    // The error is logged and goes no further, so the id is still removed below and the media can
    // be downloaded again.
    try {
        co_await m_media.cancelDownload(m_dialogId, event.media);
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Cancel download media ") + id,
            LogError(failureLogText(std::current_exception())));
    }
    // The list is a member, so it is touched after the wait only if the bloc still exists.
    if (!alive.expired())
        m_cancellingDownloads.removeAll(id);
}

// The flag goes up before the request and comes down on success and on failure, so the progress
// display ends either way.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadTemplatesEvent(
    MessengerDialogLoadTemplatesEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogLoadTemplatesEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState loading = *loaded;
    loading.isLoadingTemplates = true;
    emitter(std::move(loading));
    try {
        const DialogTemplateResponse templates = co_await m_messenger.getTemplates(m_user.id);
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.templates = templates;
            next.isLoadingTemplates = false;
            emitter(std::move(next));
        }
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogLoadTemplatesEvent"),
            LogError(failureLogText(std::current_exception())));
        // A failure leaves the dialog loaded and the earlier templates in place; the user gets a
        // snack bar instead of the error page.
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.isLoadingTemplates = false;
            emitter(std::move(next));
            snack(emitter, translate("Failed to load templates"), MessengerDialogSnackBarType::alert);
        }
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUseTemplatesEvent(
    MessengerDialogUseTemplatesEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUseTemplatesEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.isUsingTemplates = event.isUsingTemplates;
    emitter(std::move(next));
    // The load handler copies the loaded state and swaps the dialog, so the flag set above
    // survives a reload that does not show the loading state.
    add(MessengerDialogLoadEvent {});
    co_return;
}

// Blank text is ignored, but other text is passed on untrimmed.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogRequestPhoneNumberEvent(
    MessengerDialogRequestPhoneNumberEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestPhoneNumberMessengerDialogChatEvent"));
    if (!loadedState() || !m_chatListService || event.text.trimmed().isEmpty())
        co_return;
    // Stays false when the call throws, so an error and a refusal are reported alike.
    bool accepted = false;
    try {
        accepted = co_await m_chatListService->onRequestPhoneNumber(event.text);
    } catch (...) {
        log.e(this, QStringLiteral("_requestPhoneNumberMessengerDialogChatEvent"),
            LogError(failureLogText(std::current_exception())));
    }
    if (!accepted && !emitter.isDone())
        _handleMessageError(emitter);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogRequestContactDetailsEvent(
    MessengerDialogRequestContactDetailsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatRequestContactDetailsEvent"));
    std::function<QCoro::Task<>()> work = [this, emitter]() -> QCoro::Task<> {
        const QString dialogId = m_dialogId;
        const bool accepted = co_await m_messenger.requestContactDetails(dialogId);
        if (emitter.isDone())
            co_return;
        const MessengerDialogLoadedState *loaded = loadedState();
        // The success notice appears only if the dialog has neither a name nor a phone by the time
        // the answer arrives.
        if (accepted && loaded && loaded->dialog.fio.isEmpty() && loaded->dialog.phone.isEmpty())
            snack(emitter, translate("The contact request has been successfully sent"),
                MessengerDialogSnackBarType::info);
        if (loaded) {
            MessengerDialogLoadedState next = *loaded;
            // A refusal is stored as false without a snack bar; only a thrown error takes the path
            // through attemptOrShowError().
            next.isSuccessRequestContactDetails = accepted;
            emitter(std::move(next));
        }
    };
    co_await attemptOrShowError(QStringLiteral("_onMessengerDialogChatRequestContactDetailsEvent"), emitter, work);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCreateEntityInCRMEvent(
    MessengerDialogCreateEntityInCRMEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatCreateEntityInCRMEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState sending = *loaded;
    // Lowered before the request, so that a repeated success is again a change from false to true.
    sending.isSuccessCreateEntityInCrm = false;
    // Copied before the emit, which invalidates `loaded`; the work needs the name afterwards.
    const QString fio = loaded->dialog.clientName();
    emitter(std::move(sending));
    std::function<QCoro::Task<>()> work = [this, event, emitter, fio]() -> QCoro::Task<> {
        co_await m_messenger.fillUpMessengerData(event.dialog, event.phone, fio);
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.isSuccessCreateEntityInCrm = true;
            emitter(std::move(next));
            snack(emitter, translate("Data successfully sent"), MessengerDialogSnackBarType::info);
        }
    };
    co_await attemptOrShowError(QStringLiteral("_onMessengerDialogChatCreateEntityInCRMEvent"), emitter, work);
}

// Needs no loaded dialog. The setting is stored locally first and then sent to the cloud; if the
// cloud step fails, nothing here undoes the local change.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogEnableCellularDownloadEvent(
    MessengerDialogEnableCellularDownloadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogEnableCellularDownloadEvent"));
    Settings settings = m_settings.getSettings();
    settings.mediaSettings.allowCellular = true;
    co_await m_settings.setSettings(settings);
    // Stays empty when the call throws, so value_or(false) below treats an error like a refused
    // save.
    std::optional<bool> saved;
    try {
        saved = co_await m_settings.saveSettingsToCloud();
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogEnableCellularDownloadEvent"),
            LogError(failureLogText(std::current_exception())));
    }
    if (emitter.isDone())
        co_return;
    if (saved.value_or(false))
        snack(emitter, translate("Download over mobile networks is enabled"), MessengerDialogSnackBarType::info);
    else
        snack(emitter, translate("Oops! Something went wrong while saving the settings"),
            MessengerDialogSnackBarType::alert);
}

} // namespace telvana
