// The pure rules of the dialog's header, strip, templates, drop region,
// media pop-up and media taps, as tables.
#include "bloc/messenger_dialog_chat/components/dialog_header_rules.h"
#include "bloc/messenger_dialog_chat/components/dialog_strip_rules.h"
#include "bloc/messenger_dialog_chat/components/media_rules.h"
#include "bloc/messenger_dialog_chat/components/templates_rules.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Reduces items to their values in menu order, so comparing with an expected list checks which
// entries exist, their order and the absence of extras in one step.
QList<int> values(const QList<DialogActionItem> &items)
{
    QList<int> out;
    for (const DialogActionItem &item : items)
        out.append(item.value);
    return out;
}

// Being qint64, it keeps the size sums below in 64 bits, the type the file size parameter is given
// in.
constexpr qint64 MB = 1024 * 1024;
const QString phone = QStringLiteral("+380501112233");

} // namespace

// Each row feeds one set of flags to dialogActionItems and compares the whole list, so an entry
// added, dropped or moved breaks the rows that contain it. Labels and icons are checked once, on
// the longest menu.
TEST(DialogActionsMenuRule, ItemsFollowPhoneClientAndCrmFlags)
{
    using namespace DialogAction;
    struct Case {
        const char *name;
        // The rows fill this by position: phone, client id, unnamed web chat, CRM exists, CRM
        // enabled, requests to CRM disabled. Four neighbouring booleans make a swap easy to miss,
        // so keep the order when adding a row.
        DialogMenuInputs in;
        QList<int> expected;
    };
    // A phone brings "call". The contact entries need a phone and neither CRM flag, and a client
    // id turns create and add into edit. The CRM hand-off needs the opposite: no phone, both CRM
    // flags, a named client and requests not disabled. The info and transfer entries close every
    // row's list.
    const QList<Case> cases {
        { "phone, no CRM, no client", { phone, std::nullopt, false, false, false, false },
            { call, createContact, addToExisting, vistrelInfo, transferDialog } },
        { "phone, mini-CRM client", { phone, 42, false, false, false, false },
            { call, editContact, vistrelInfo, transferDialog } },
        { "phone, CRM enabled only", { phone, std::nullopt, false, false, true, false },
            { call, vistrelInfo, transferDialog } },
        { "phone, CRM exists only", { phone, 42, false, true, false, false }, { call, vistrelInfo, transferDialog } },
        { "phone, both CRM flags: the hand-off is in the strip", { phone, std::nullopt, false, true, true, false },
            { call, vistrelInfo, transferDialog } },
        { "no phone, both CRM flags, named client", { QString(), std::nullopt, false, true, true, false },
            { vistrelInfo, sendClientDataToCrm, transferDialog } },
        { "no phone, requests to CRM disabled", { QString(), std::nullopt, false, true, true, true },
            { vistrelInfo, transferDialog } },
        { "no phone, one CRM flag", { QString(), std::nullopt, false, false, true, false },
            { vistrelInfo, transferDialog } },
        { "unnamed web chat without phone", { QString(), std::nullopt, true, true, true, false },
            { vistrelInfo, transferDialog } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(dialogActionItems(c.in)), c.expected) << c.name;

    // The first row's inputs again, giving five entries, so indexes 0 to 4 below are call, create,
    // add, info and transfer.
    const QList<DialogActionItem> full = dialogActionItems({ phone, std::nullopt, false, false, false, false });
    EXPECT_EQ(full[0].label, "Call");
    EXPECT_EQ(full[0].icon, "call");
    EXPECT_EQ(full[1].icon, "add_contact");
    EXPECT_EQ(full[2].icon, "add_to_contact");
    EXPECT_EQ(full[3].label, "Vistrel info");
    EXPECT_EQ(full[4].icon, "transfer_dialog");
}

// The names in the table resolve to SmsDialogAction here, not to DialogAction as in the previous
// test, so the two sets of values must not be mixed when rows are copied across.
TEST(DialogActionsMenuRule, SmsMenuNumbersItsOwnValuesAndDisablesDialogItemsWithoutADialog)
{
    using namespace SmsDialogAction;
    struct Case {
        const char *name;
        bool hasDialog;
        std::optional<qint64> clientId;
        bool externalCrm;
        QList<int> expected;
    };
    // The "no dialog" row expects the same five values as "dialog, no client": a missing dialog
    // changes the state of entries, not their presence. A client id replaces create and add with
    // edit, unless an external CRM removes the contact entries altogether.
    const QList<Case> cases {
        { "dialog, no client", true, std::nullopt, false,
            { call, createContact, addToExisting, vistrelInfo, transferDialog } },
        { "dialog, client", true, 7, false, { call, editContact, vistrelInfo, transferDialog } },
        { "external CRM", true, 7, true, { call, vistrelInfo, transferDialog } },
        { "no dialog", false, std::nullopt, false,
            { call, createContact, addToExisting, vistrelInfo, transferDialog } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(smsDialogActionItems(c.hasDialog, c.clientId, c.externalCrm)), c.expected) << c.name;

    // Without a dialog, entry 3 changes its label and is disabled, and entry 4 is disabled too,
    // while the call at 0 stays usable because it needs only the number.
    const QList<DialogActionItem> none = smsDialogActionItems(false, std::nullopt, false);
    EXPECT_EQ(none[3].label, "No vistrel info");
    EXPECT_FALSE(none[3].enabled);
    EXPECT_FALSE(none[4].enabled);
    EXPECT_TRUE(none[0].enabled);
    const QList<DialogActionItem> with = smsDialogActionItems(true, std::nullopt, false);
    EXPECT_EQ(with[3].label, "Vistrel info");
    EXPECT_TRUE(with[3].enabled && with[4].enabled);
}

// Title and phone are two functions over the same inputs, so each row checks both and shows where
// they part: while loading, the title falls back to the dialog's name and the phone is withheld
// even though it is known.
TEST(DialogTitleRule, TitleAndPhoneByStateClientAndCrm)
{
    struct Case {
        const char *name;
        DialogTitleInputs in;
        QString title;
        // Empty means that no phone line is wanted. An empty input string must also come out as
        // nullopt, not as an empty phone, which the "chat name" row checks.
        std::optional<QString> phone;
    };
    const QString dialogName = QStringLiteral("Orvanta Chat");
    // Positions are: loaded, mini-CRM name, external CRM, chat name, phone, dialog name. The title
    // takes the mini-CRM name first, then the chat name, then the dialog name. An external CRM
    // skips the first step, so "Mini" gives way to "Fio" in the third row.
    const QList<Case> cases {
        { "loading", { false, QStringLiteral("Mini"), false, QStringLiteral("Fio"), phone, dialogName }, dialogName,
            std::nullopt },
        { "mini-CRM client", { true, QStringLiteral("Mini"), false, QStringLiteral("Fio"), phone, dialogName }, "Mini",
            phone },
        { "mini-CRM client under an external CRM",
            { true, QStringLiteral("Mini"), true, QStringLiteral("Fio"), phone, dialogName }, "Fio", phone },
        { "chat name", { true, std::nullopt, false, QStringLiteral("Fio"), QString(), dialogName }, "Fio",
            std::nullopt },
        { "nothing known", { true, std::nullopt, false, QString(), QString(), dialogName }, dialogName, std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dialogTitleText(c.in), c.title) << c.name;
        EXPECT_EQ(dialogTitlePhone(c.in), c.phone) << c.name;
    }
}

// The blocks build on one input object and change a field at a time, so a case depends on the
// assignments above it in its block. Each append copies the current state, and moving a line
// changes what later rows test.
TEST(DialogStripRule, FirstRuleThatHoldsWins)
{
    const QList<CRMEntity> entities { CRMEntityLead(QStringLiteral("https://crm.example/lead/1")) };
    struct Case {
        const char *name;
        DialogStripInputs in;
        DialogStrip expected;
    };
    // Leaves the fields other than the channel at their defaults, so a case shows just what it
    // switches on.
    auto base = [](QString channel) {
        DialogStripInputs in;
        in.integrationName = std::move(channel);
        return in;
    };
    QList<Case> cases;
    {
        // For the web chat a successful request ends the matter: the strip goes from contact
        // details to none.
        DialogStripInputs in = base(QStringLiteral("chat"));
        in.needIntroduce = true;
        cases.append({ "web chat to introduce", in, DialogStrip::requestContactDetails });
        in.isSuccessRequestContactDetails = true;
        cases.append({ "web chat after the request", in, DialogStrip::none });
    }
    {
        // Telegram has a second request to fall back on. A named client without a phone is asked
        // for the number at once. One to be introduced is asked for details first, and after that
        // request succeeds the phone strip takes over, even with the name still empty.
        DialogStripInputs in = base(QStringLiteral("telegram"));
        in.fio = QStringLiteral("Oksana");
        cases.append({ "named telegram client without phone", in, DialogStrip::requestPhoneNumber });
        in.fio.clear();
        in.needIntroduce = true;
        cases.append({ "telegram client to introduce", in, DialogStrip::requestContactDetails });
        in.isSuccessRequestContactDetails = true;
        cases.append({ "telegram client after the request", in, DialogStrip::requestPhoneNumber });
    }
    {
        // Entities win only when they are loaded and the strip is switched on. Either one alone
        // leaves the hand-off strip in place.
        DialogStripInputs in = base(QStringLiteral("viber"));
        in.phone = phone;
        in.crmIntegrationEnabled = true;
        cases.append({ "phone with CRM", in, DialogStrip::sendDataToCrm });
        in.crmEntity = entities;
        cases.append({ "entities loaded, strip off", in, DialogStrip::sendDataToCrm });
        in.crmStripOn = true;
        cases.append({ "entities loaded, strip on", in, DialogStrip::crmEntities });
        in.crmEntity.reset();
        cases.append({ "strip on without entities", in, DialogStrip::sendDataToCrm });
        // Disabling requests removes the hand-off but not the entities: with entities reset the
        // result is none, and once they are put back the entity strip returns, because crmStripOn
        // is still set from above.
        in.disableRequestContactsDataToCRM = true;
        cases.append({ "requests disabled", in, DialogStrip::none });
        in.crmEntity = entities;
        cases.append({ "requests disabled, entities shown", in, DialogStrip::crmEntities });
    }
    {
        // A known phone is not enough for the hand-off, since without an enabled CRM no rule
        // holds.
        DialogStripInputs in = base(QStringLiteral("viber"));
        in.phone = phone;
        cases.append({ "phone without CRM", in, DialogStrip::none });
    }
    for (const Case &c : cases)
        EXPECT_EQ(chooseDialogStrip(c.in), c.expected) << c.name;
}

// Filtering works on the texts inside a template: texts in other languages are removed, and a
// template left with no text disappears along with its name.
TEST(TemplatesRule, FilterByLanguageKeepsOrderAndDropsTemplatesWithoutTexts)
{
    // Template 2 has no name, to check that this survives as nullopt. Template 3 tags its language
    // in capitals, so it appears under all languages but not under "en".
    DialogTemplateResponse response;
    response.languagesList = { QStringLiteral("en"), QStringLiteral("uk") };
    response.templates = {
        { QStringLiteral("1"), QStringLiteral("Greeting"),
            { { QStringLiteral("en"), QStringLiteral("Hello"), true },
                { QStringLiteral("uk"), QStringLiteral("Привіт"), false } } },
        { QStringLiteral("2"), std::nullopt, { { QStringLiteral("uk"), QStringLiteral("Дякуємо"), false } } },
        { QStringLiteral("3"), QStringLiteral("Bye"), { { QStringLiteral("EN"), QStringLiteral("Bye"), false } } },
    };
    struct Case {
        QString language;
        QList<TemplateListEntry> expected;
    };
    // For "uk", Greeting keeps one of its two texts, the unnamed template stays and Bye is
    // dropped. A language that nothing uses gives an empty list, not an error.
    const QList<Case> cases {
        { templatesAllLanguages,
            { { QStringLiteral("Greeting"), { QStringLiteral("Hello"), QStringLiteral("Привіт") } },
                { std::nullopt, { QStringLiteral("Дякуємо") } },
                { QStringLiteral("Bye"), { QStringLiteral("Bye") } } } },
        { QStringLiteral("uk"),
            { { QStringLiteral("Greeting"), { QStringLiteral("Привіт") } },
                { std::nullopt, { QStringLiteral("Дякуємо") } } } },
        // The language is compared exactly.
        { QStringLiteral("en"), { { QStringLiteral("Greeting"), { QStringLiteral("Hello") } } } },
        { QStringLiteral("pl"), {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(templatesForLanguage(response, c.language), c.expected) << c.language.toStdString();

    // A template put into an empty input stands alone. After existing text it is joined with a
    // single space, and what the user typed is kept.
    EXPECT_EQ(inputWithTemplate(QString(), QStringLiteral("Hello")), "Hello");
    EXPECT_EQ(inputWithTemplate(QStringLiteral("Dear client,"), QStringLiteral("Hello")), "Dear client, Hello");
}

TEST(DropRule, DroppedImageNamesAndSizeRefusals)
{
    // The name joins a number, a second number and the kind's extension, so two images that share
    // the first number still differ by the second, as 5_1 and 5_2 do here.
    EXPECT_EQ(droppedImageName(1700000000123, 0, DroppedImageKind::png), "dropped_image_1700000000123_0.png");
    EXPECT_EQ(droppedImageName(5, 1, DroppedImageKind::jpeg), "dropped_image_5_1.jpeg");
    EXPECT_EQ(droppedImageName(5, 2, DroppedImageKind::gif), "dropped_image_5_2.gif");

    // Only whether a refusal exists is compared in the table. The wording of the message is
    // checked separately at the end.
    struct Case {
        MessengerIntegrations channel;
        const char *name;
        qint64 size;
        bool refused;
    };
    // The limit depends on both channel and file kind, and only a larger size is refused: for a
    // Telegram image 5242880 bytes pass and 5242881 do not. SMS and unknown channels refuse even
    // one byte, yet an empty file passes, as it does not exceed a limit of zero.
    const QList<Case> cases {
        { MessengerIntegrations::telegram, "photo.png", 5 * MB, false }, // equal to the limit passes
        { MessengerIntegrations::telegram, "photo.png", 5 * MB + 1, true },
        { MessengerIntegrations::telegram, "report.pdf", 20 * MB, false },
        { MessengerIntegrations::telegram, "report.pdf", 20 * MB + 1, true },
        { MessengerIntegrations::viber, "photo.jpg", 1 * MB + 1, true },
        { MessengerIntegrations::viber, "clip.mp4", 26 * MB, false },
        { MessengerIntegrations::messenger, "clip.mp4", 25 * MB + 1, true },
        { MessengerIntegrations::sms, "a.txt", 1, true },
        { MessengerIntegrations::unknown, "a.txt", 1, true },
        { MessengerIntegrations::sms, "empty.txt", 0, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(droppedFileRefusal(c.channel, QString::fromLatin1(c.name), c.size).has_value(), c.refused)
            << c.name << " " << c.size;
    // Accepting drops is a question about the channel alone, asked without a file. The two
    // channels that say no are the ones that refuse a one-byte file above.
    for (MessengerIntegrations channel : { MessengerIntegrations::telegram, MessengerIntegrations::viber,
             MessengerIntegrations::messenger, MessengerIntegrations::chat })
        EXPECT_TRUE(channelTakesDrops(channel));
    EXPECT_FALSE(channelTakesDrops(MessengerIntegrations::sms));
    EXPECT_FALSE(channelTakesDrops(MessengerIntegrations::unknown));

    // A 6 MB image is over Telegram's image limit. The message must name both the file and that
    // limit, so the user can tell which of several files was refused and why.
    const std::optional<QString> message = droppedFileRefusal(MessengerIntegrations::telegram, "big.png", 6 * MB);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains("big.png")) << message->toStdString();
    EXPECT_TRUE(message->contains("5 MB")) << message->toStdString();
}

// The preview is chosen from the number of files and their extensions, while the limit lines
// depend only on the channel.
TEST(MediaPopupRule, PreviewKindAndLimitLines)
{
    // The size is a fixed 10 bytes because these cases vary only names and count.
    auto files = [](std::initializer_list<const char *> names) {
        QList<PickedFile> out;
        for (const char *name : names)
            out.append(PickedFile { QString::fromLatin1(name), 10, QString() });
        return out;
    };
    struct Case {
        QList<PickedFile> files;
        MediaPopupPreview expected;
    };
    // One image gives single and two give pair, with the extension compared regardless of case, as
    // "b.JPG" shows. One file of another kind, or a third image, turns the preview into a list.
    // SVG and TIFF do not count as images here.
    const QList<Case> cases {
        { files({ "a.png" }), MediaPopupPreview::single },
        { files({ "a.png", "b.JPG" }), MediaPopupPreview::pair },
        { files({ "a.png", "b.pdf" }), MediaPopupPreview::list },
        { files({ "a.pdf" }), MediaPopupPreview::list },
        { files({ "a.svg" }), MediaPopupPreview::list },
        { files({ "a.tiff" }), MediaPopupPreview::list },
        { files({ "a.png", "b.png", "c.png" }), MediaPopupPreview::list },
    };
    for (const Case &c : cases)
        EXPECT_EQ(mediaPopupPreview(c.files), c.expected) << c.files.first().name.toStdString();

    // Viber gets a line each for three limits, Telegram only two. The figures agree with the drop
    // table above: a Viber image over 1 MB is refused and a 26 MB clip passes.
    const auto viber = mediaLimitLines(MessengerIntegrations::viber);
    ASSERT_EQ(viber.size(), 3);
    EXPECT_EQ(viber[0].second, "1 MB");
    EXPECT_EQ(viber[1].second, "26 MB");
    EXPECT_EQ(viber[2].second, "49 MB");
    const auto telegram = mediaLimitLines(MessengerIntegrations::telegram);
    ASSERT_EQ(telegram.size(), 2);
    EXPECT_EQ(telegram[0].second, "5 MB");
    EXPECT_EQ(telegram[1].second, "20 MB");
    // SMS still yields three lines although it takes no drops, so the number of lines says nothing
    // about whether a channel accepts files.
    EXPECT_EQ(mediaLimitLines(MessengerIntegrations::sms).size(), 3);
}

// The choice rests on the file name alone. Extra kinds must be listed before they open, and an
// unlisted one falls to reveal without needing a rule of its own.
TEST(ReceivedFileRule, OnlyAllowListedKindsOpenEverythingElseIsRevealed)
{
    struct Case {
        const char *name;
        ReceivedFileOpening expected;
    };
    // Case is ignored, as in "photo.JPEG", and the last extension decides: "report.pdf.sh" counts
    // as sh and is revealed. A name with no extension, such as README, is revealed too. Macro
    // documents, SVG and HTML are deliberate reveal rows, close as they are to kinds that open.
    const QList<Case> cases {
        { "invoice.pdf", ReceivedFileOpening::open },
        { "photo.JPEG", ReceivedFileOpening::open },
        { "voice.ogg", ReceivedFileOpening::open },
        { "clip.mp4", ReceivedFileOpening::open },
        { "table.xlsx", ReceivedFileOpening::open },
        { "notes.txt", ReceivedFileOpening::open },
        { "launcher.desktop", ReceivedFileOpening::reveal },
        { "install.sh", ReceivedFileOpening::reveal },
        { "setup.exe", ReceivedFileOpening::reveal },
        { "tool.AppImage", ReceivedFileOpening::reveal },
        { "page.html", ReceivedFileOpening::reveal },
        { "script.py", ReceivedFileOpening::reveal },
        { "macro.docm", ReceivedFileOpening::reveal },
        { "drawing.svg", ReceivedFileOpening::reveal },
        { "archive.zip", ReceivedFileOpening::reveal },
        { "README", ReceivedFileOpening::reveal },
        { "report.pdf.sh", ReceivedFileOpening::reveal },
        { "run.jar", ReceivedFileOpening::reveal },
    };
    for (const Case &c : cases)
        EXPECT_EQ(receivedFileOpening(QString::fromLatin1(c.name)), c.expected) << c.name;
}

TEST(MediaTapRule, CancelDownloadOpenOrNothing)
{
    // Arguments are, in order: uploading, needs download, error, processing, url, lottie. The
    // error and the url are set only when asked for, so false leaves them unset, which is what the
    // "no url" row relies on.
    auto media = [](bool uploading, bool needsDownload, bool error, bool processing, bool url, bool lottie) {
        ChatMedia m;
        m.fileName = QStringLiteral("a.pdf");
        m.isUploading = uploading;
        m.needsDownload = needsDownload;
        if (error)
            m.error = QStringLiteral("failed");
        m.isProcessing = processing;
        if (url)
            m.url = QStringLiteral("/tmp/a.pdf");
        m.isLottie = lottie;
        return m;
    };
    struct Case {
        const char *name;
        ChatMedia m;
        bool hasDialogMedia;
        MediaTapAction expected;
    };
    // The uploading flag alone does not mean a cancellable download: together with needsDownload a
    // tap cancels, but with a local url and no download needed it opens the user's own file.
    // Error, processing and lottie each block opening even though their rows have a url, and
    // missing dialog media blocks it before anything else.
    const QList<Case> cases {
        { "no dialog media", media(false, false, false, false, true, false), false, MediaTapAction::none },
        { "download running", media(true, true, false, false, false, false), true, MediaTapAction::cancelDownload },
        { "failed", media(false, false, true, false, true, false), true, MediaTapAction::none },
        { "processing", media(false, false, false, true, true, false), true, MediaTapAction::none },
        { "not downloaded", media(false, true, false, false, false, false), true, MediaTapAction::download },
        { "no url", media(false, false, false, false, false, false), true, MediaTapAction::none },
        { "lottie", media(false, false, false, false, true, true), true, MediaTapAction::none },
        { "downloaded", media(false, false, false, false, true, false), true, MediaTapAction::open },
        { "upload running (own file)", media(true, false, false, false, true, false), true, MediaTapAction::open },
    };
    for (const Case &c : cases)
        EXPECT_EQ(mediaTapAction(c.m, c.hasDialogMedia), c.expected) << c.name;
}
