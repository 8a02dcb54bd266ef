// Around a dialog's conversation: the app bar with title, phone, CRM button,
// close button and actions menu over each strip; the open actions menus; the
// reply templates sheet; the drop overlay; the media pop-up; the attach sheet.
#include "bloc/messenger_dialog_chat/components/dialog_bottom_widget.h"
#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "bloc/messenger_dialog_chat/components/media_popup_dialog.h"
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"
#include "bloc/messenger_dialog_chat/components/templates_sheet.h"
#include "screen_gallery.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/painting/app_colors.h"
#include "ui/widgets/dialog_appbar.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace telvana;

namespace
{

const QString phone = QStringLiteral("+380501112233");

// With a body, the stretch of 1 gives it all the height that top leaves; without one, a stretch
// item keeps top at the upper edge. The layout makes the new screen the parent of both widgets, so
// whoever takes the returned widget owns the whole tree.
QWidget *page(QWidget *top, QWidget *body = nullptr)
{
    auto *screen = new QWidget;
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor(0xF2, 0xF4, 0xF2));
    screen->setPalette(palette);
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    if (body)
        column->addWidget(body, 1);
    else
        column->addStretch(1);
    return screen;
}

// crm and crmEnabled reach only the action buttons, while the strip is chosen from strip alone, so
// a screen about the CRM has to set both sides. dialog_header_send_to_crm, for example, passes crm
// as true and also sets crmIntegrationEnabled in its inputs.
QWidget *header(
    const QString &title, std::optional<QString> phoneLine, bool crm, bool crmEnabled, const DialogStripInputs &strip)
{
    DialogHeaderActionsArgs args;
    args.crmIntegrationExists = crm;
    args.hasCrmEntities = crmEnabled;
    const QList<QWidget *> actions = dialogHeaderActions(args);
    auto *lower = new DialogBottomWidget(strip, {});
    // The lower widget is asked which strip it settled on, so it has to be built first. The bar is
    // expanded for any answer but none and so agrees with what lies under it.
    const bool expanded = lower->strip() != DialogStrip::none;
    return new DialogAppBar(actions, lower, expanded, new DialogTitleWidget(title, phoneLine), 35);
}

// Fills in the channel and leaves the other inputs at their defaults, so each screen spells out
// just the fields that set it apart.
DialogStripInputs stripInputs(const char *channel)
{
    DialogStripInputs in;
    in.integrationName = QString::fromLatin1(channel);
    return in;
}

QWidget *embeddedMenu(QMenu *menu, const QString &caption)
{
    // A menu is a popup window by nature; as a plain widget it takes part in the layout and is
    // drawn with the page around it.
    menu->setWindowFlags(Qt::Widget);
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    auto *label = new QLabel(caption, holder);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(menu, 0, Qt::AlignRight | Qt::AlignTop);
    column->addStretch(1);
    return holder;
}

// Covers three shapes of template: a short one with text in both listed languages, a long one in
// English only, and one without a name. Three screens share this list, so keep that spread when
// changing the samples.
DialogTemplateResponse templates()
{
    DialogTemplateResponse r;
    r.languagesList = { QStringLiteral("en"), QStringLiteral("uk") };
    r.templates = {
        { QStringLiteral("1"), gallery::outside("Greeting"),
            { { QStringLiteral("en"), QStringLiteral("Good afternoon! My name is Anna, how can I help you today?"),
                  true },
                { QStringLiteral("uk"), QString::fromUtf8("Добрий день! Мене звати Анна, чим можу допомогти?"),
                    false } } },
        { QStringLiteral("2"), QStringLiteral("Delivery"),
            { { QStringLiteral("en"),
                QStringLiteral(
                    "Your order has been handed to the courier. Delivery usually takes one to two working days; "
                    "you will receive a message with the tracking number as soon as the parcel leaves our "
                    "warehouse, and the courier will call you before arriving."),
                false } } },
        { QStringLiteral("3"), std::nullopt,
            { { QStringLiteral("en"), QStringLiteral("Thank you for your patience!"), false } } },
    };
    return r;
}

// Sample files for the pop-up, made once in the temporary folder.
QString sample(const char *name)
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("telvana-gallery-media"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    // An existing file is used as it stands, so a new size or colour in this code shows up only
    // after the old file is removed from the temporary folder.
    if (!QFile::exists(path)) {
        if (QString::fromLatin1(name).endsWith(QStringLiteral(".png"))
            || QString::fromLatin1(name).endsWith(QStringLiteral(".jpg"))) {
            QImage image(480, 320, QImage::Format_RGB32);
            // The first letter picks the colour: a_photo.png turns green and b_photo.jpg blue, so
            // the two pictures of dialog_media_pair can be told apart.
            image.fill(QString::fromLatin1(name).startsWith('b') ? QColor(0x5F, 0x8F, 0xC4) : QColor(0x4B, 0xAE, 0x50));
            image.save(path);
        } else {
            // The filler is 1536 * 1024 = 1572864 bytes, or 1.5 MiB. If the file cannot be opened
            // the path is returned all the same, and picked then reads a size of 0.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(1536 * 1024, 'x'));
        }
    }
    return path;
}

PickedFile picked(const char *name)
{
    // sample has to come first, because the size below is read from the disk.
    const QString path = sample(name);
    return PickedFile { QString::fromLatin1(name), QFileInfo(path).size(), path };
}

// Lays the dialog on a grey ground with 16 px free at the sides and 32 px above and below. The
// flag in MediaPopupState is set by each screen by hand; nothing here works it out from the
// channel or the number of files.
QWidget *popup(MessengerIntegrations channel, const MediaPopupState &state)
{
    auto *dialog = new MediaPopupDialog(channel, {});
    dialog->render(state);
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 32, 16, 32);
    column->addWidget(dialog);
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    holder->setPalette(palette);
    return holder;
}

} // namespace

// The object gallery collects the screens, while gallery::outside names a namespace; the two can
// share a name because what stands before :: is looked up among namespaces and types only. Each
// lambda builds its widgets anew when called.
TELVANA_GALLERY_SCREENS(dialog_extras)
{
    gallery.add(QStringLiteral("dialog_header_request_details"), [] {
        DialogStripInputs in = stripInputs("chat");
        in.needIntroduce = true;
        return page(header(QStringLiteral("Orvanta Chat"), std::nullopt, false, false, in));
    });
    gallery.add(QStringLiteral("dialog_header_request_phone"), [] {
        DialogStripInputs in = stripInputs("telegram");
        in.fio = gallery::outside("Oksana Petrenko");
        return page(header(gallery::outside("Oksana Petrenko"), std::nullopt, false, false, in));
    });
    gallery.add(QStringLiteral("dialog_header_send_to_crm"), [] {
        DialogStripInputs in = stripInputs("viber");
        in.phone = phone;
        in.crmIntegrationEnabled = true;
        return page(header(QStringLiteral("Andrii Kovalenko-Shevchenko"), phone, true, false, in));
    });
    gallery.add(QStringLiteral("dialog_header_crm_entities"), [] {
        DialogStripInputs in = stripInputs("viber");
        in.phone = phone;
        in.crmStripOn = true;
        in.crmEntity = QList<CRMEntity> { CRMEntityLead(QStringLiteral("https://crm.example/lead/1")),
            CRMEntityDeal(QStringLiteral("https://crm.example/deal/2")),
            CRMEntityContact(QStringLiteral("https://crm.example/contact/3")) };
        return page(header(gallery::outside("Andrii Kovalenko"), phone, true, true, in));
    });
    gallery.add(QStringLiteral("dialog_header_no_strip"), [] {
        DialogStripInputs in = stripInputs("viber");
        in.phone = phone;
        return page(header(gallery::outside("Maria Kowalska"), phone, false, false, in));
    });
    gallery.add(QStringLiteral("dialog_actions_menu"), [] {
        auto *button = new DialogActionsMenuButton(
            [] {
                return dialogActionItems({ phone, std::nullopt, false, false, false, false });
            },
            [](int) {});
        QWidget *menu = embeddedMenu(button->buildMenu(), QStringLiteral("Phone given, no external CRM"));
        menu->setParent(nullptr);
        return page(header(QStringLiteral("Oksana Petrenko"), phone, false, false, stripInputs("viber")), menu);
    });
    gallery.add(QStringLiteral("dialog_actions_menu_sms"), [] {
        auto *button
            = new DialogActionsMenuButton([] { return smsDialogActionItems(false, std::nullopt, false); }, [](int) {});
        // page needs a widget for its top; an empty one has no size hint and leaves the height to
        // the body.
        return page(new QWidget, embeddedMenu(button->buildMenu(), QStringLiteral("SMS chat without an open dialog")));
    });
    gallery.add(QStringLiteral("dialog_phone_languages"), [] {
        DialogStripInputs in = stripInputs("telegram");
        auto *strip = new DialogBottomWidget(in, {});
        return page(strip, embeddedMenu(strip->buildLanguageMenu(), QString()));
    });
    gallery.add(QStringLiteral("dialog_templates"), [] {
        auto *sheet = new TemplatesSheet([](std::optional<QString>) {});
        sheet->render(TemplatesSheetState { templates(), false });
        return page(new QWidget, sheet);
    });
    gallery.add(QStringLiteral("dialog_templates_language"), [] {
        auto *sheet = new TemplatesSheet([](std::optional<QString>) {});
        sheet->render(TemplatesSheetState { templates(), false });
        // The language is chosen after render, which brings the list with "uk" in it. Only the
        // first sample template has a Ukrainian text, so the other two show what the sheet does
        // when the chosen language is missing.
        sheet->selectLanguage(QStringLiteral("uk"));
        return page(embeddedMenu(sheet->buildLanguageMenu(), QString()), sheet);
    });
    gallery.add(QStringLiteral("dialog_templates_empty"), [] {
        auto *sheet = new TemplatesSheet([](std::optional<QString>) {});
        sheet->render(TemplatesSheetState { DialogTemplateResponse::empty(), false });
        return page(new QWidget, sheet);
    });
    gallery.add(QStringLiteral("dialog_templates_loading"), [] {
        auto *sheet = new TemplatesSheet([](std::optional<QString>) {});
        sheet->render(TemplatesSheetState { templates(), true });
        return page(new QWidget, sheet);
    });
    gallery.add(QStringLiteral("dialog_drop_overlay"), [] {
        auto *conversation = new QLabel(QStringLiteral("Hello! Is my order ready?"));
        conversation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        conversation->setMargin(16);
        auto *region = new QORDropRegion(conversation, MessengerIntegrations::telegram, {});
        // A size is set before the event so that the drag position (5, 5) falls inside the region,
        // which no layout has sized yet.
        region->resize(400, 600);
        // The drag event keeps a bare pointer to the data and does not own it. Being static, the
        // data outlives this lambda, so a pointer the region may have kept stays valid.
        static QMimeData data;
        data.setText(QStringLiteral("text"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the region has handled the drag before it is put on the
        // page. No leave or drop event follows, which would end the state it took on entering.
        QApplication::sendEvent(region, &enter);
        return page(new QWidget, region);
    });
    gallery.add(QStringLiteral("dialog_media_single"), [] {
        return popup(MessengerIntegrations::telegram, MediaPopupState { { picked("a_photo.png") }, false });
    });
    gallery.add(QStringLiteral("dialog_media_pair"), [] {
        return popup(MessengerIntegrations::telegram,
            MediaPopupState { { picked("a_photo.png"), picked("b_photo.jpg") }, false });
    });
    gallery.add(QStringLiteral("dialog_media_list_exceeded"), [] {
        return popup(MessengerIntegrations::viber,
            MediaPopupState {
                { picked("a_photo.png"), picked("price_list_spring_collection_2027.pdf"), picked("notes.txt") },
                true });
    });
    gallery.add(QStringLiteral("dialog_media_ten"), [] {
        QList<PickedFile> files;
        // All ten entries name one file: the first call to picked makes it if needed, the others
        // find it. Together they count 10 * 1572864 = 15728640 bytes, or 15 MiB.
        for (int i = 0; i < 10; ++i)
            files.append(picked("notes.txt"));
        return popup(MessengerIntegrations::telegram, MediaPopupState { files, false });
    });
    gallery.add(QStringLiteral("dialog_attach_sheet"), [] {
        auto *sheet = new AttachSourceSheet({ AttachmentsType::files, AttachmentsType::templates }, {});
        auto *screen = page(new QWidget);
        // page without a body ends its column with a stretch, so a widget added after it lands at
        // the bottom edge. The cast holds because page gives each screen a QVBoxLayout.
        static_cast<QVBoxLayout *>(screen->layout())->addWidget(sheet);
        return screen;
    });
}
