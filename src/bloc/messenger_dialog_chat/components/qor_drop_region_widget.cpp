/*
 * Takes files dropped on a wrapped view and hands them to the owner as one batch. The drag events
 * accept or refuse the drag and switch an overlay that lies over the view, outside the layout. A
 * drop goes through filesOf, which turns local URLs into picked files by path or, when there are
 * none, writes one dragged image to the drop folder. Both ways ask refuseIfTooLarge first, and an
 * item that fails is left out while the others go on.
 */
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"

#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/components/media_rules.h"
#include "services/localization.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <array>

namespace telvana
{

namespace
{

constexpr int kOverlayInset = 4;
constexpr int kOverlayBorder = 2;
constexpr int kOverlayRadius = 8;
constexpr int kOverlayIcon = 80;
constexpr int kOverlayGap = 16;

// The image kinds of dragged data, in the order an item is tried.
const std::array<std::pair<const char *, DroppedImageKind>, 3> kImageFormats { {
    { "image/png", DroppedImageKind::png },
    { "image/jpeg", DroppedImageKind::jpeg },
    { "image/gif", DroppedImageKind::gif },
} };

// The tinted frame with icon and hint shown during a drag. No layout manages it, so the region
// must set its geometry itself.
class DropOverlay : public QWidget
{
public:
    explicit DropOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropOverlay"));
        // Without this the overlay would take mouse events meant for the view under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QColor green = QColor::fromRgba(AppColors::dropGreen);
        auto *column = new QVBoxLayout(this);
        column->setSpacing(kOverlayGap);
        // Centred by stretches: the text keeps the full width to wrap in.
        column->addStretch(1);
        column->addWidget(new SvgPicture(AppIcons::kitIconPath(QStringLiteral("upload_file")), kOverlayIcon, green,
                              SvgPicture::Fit::Contain, kOverlayIcon, this),
            0, Qt::AlignHCenter);
        auto *text = new QLabel(translate("Drop files here"), this);
        text->setObjectName(QStringLiteral("dropOverlayText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        QFont font = text->font();
        font.setPointSizeF(2 * styles::getFontSizeExtraLarge());
        font.setBold(true);
        text->setFont(font);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, green);
        text->setPalette(palette);
        column->addWidget(text);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline: with an inset of 4 and a width of 2 the border covers
        // 3 to 5 pixels from the widget's edge, so nothing is clipped.
        const QRectF box = QRectF(rect()).adjusted(kOverlayInset, kOverlayInset, -kOverlayInset, -kOverlayInset);
        QColor fill = QColor::fromRgba(AppColors::dropGreen);
        fill.setAlphaF(0.2);
        painter.setBrush(fill);
        painter.setPen(QPen(QColor::fromRgba(AppColors::dropGreen), kOverlayBorder));
        painter.drawRoundedRect(box, kOverlayRadius, kOverlayRadius);
    }
};

} // namespace

QORDropRegion::QORDropRegion(QWidget *child, MessengerIntegrations channel, OnDrop onDrop, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_overlay(nullptr)
    , m_channel(channel)
    , m_onDrop(std::move(onDrop))
{
    setObjectName(QStringLiteral("QORDropRegion"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the region the parent of the view, which is then deleted with it. A null
    // view is allowed and leaves the region empty.
    if (m_child)
        layout->addWidget(m_child);
    m_overlay = new DropOverlay(this);
    m_overlay->hide();
    // Both defaults can be replaced through the setters; the clock feeds the names of dropped
    // images.
    m_onRefused = [this](const QString &message) { SnackBarAlert::show(this, message); };
    m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// A looser test than filesOf: plain text and web addresses pass as well, but give no file by
// themselves, and then the owner is not called.
bool QORDropRegion::offersKnownKind(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasUrls() || data->hasText())
        return true;
    for (const auto &format : kImageFormats) {
        if (data->hasFormat(QString::fromLatin1(format.first)))
            return true;
    }
    return false;
}

void QORDropRegion::setDragging(bool dragging)
{
    m_dragging = dragging;
    // The geometry is set before the overlay is shown, and raising it puts it above the view.
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(dragging);
    if (dragging)
        m_overlay->raise();
}

void QORDropRegion::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void QORDropRegion::dragEnterEvent(QDragEnterEvent *event)
{
    setDragging(true);
    if (offersKnownKind(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        // Copy is forced because after a move the drag's source may delete its original.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        // No drop can follow: nothing is left to show.
        setDragging(false);
    }
}

void QORDropRegion::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test as on entry, so the answer stays the same while the pointer moves inside the
    // region.
    if (offersKnownKind(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void QORDropRegion::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    event->accept();
}

void QORDropRegion::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the overlay has to be hidden here too.
    setDragging(false);
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    // The source's answer depends on the copy action alone; files refused afterwards do not change
    // it.
    event->accept();
    const QList<PickedFile> files = filesOf(event->mimeData());
    if (!files.isEmpty() && m_onDrop)
        m_onDrop(files);
}

// Keeps the order of the URLs and skips what cannot be used: two files and a folder give a batch
// of two.
QList<PickedFile> QORDropRegion::filesOf(const QMimeData *data)
{
    QList<PickedFile> files;
    if (!data)
        return files;
    // Files of the file system come first; image data is used only when the
    // drag names no file.
    if (data->hasUrls()) {
        bool anyFile = false;
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            // Set before the file is checked, so a refused or missing local file still counts and
            // the image data of the same drag is not used in its place.
            anyFile = true;
            if (std::optional<PickedFile> file = fileFromPath(url.toLocalFile()))
                files.append(*file);
        }
        if (anyFile)
            return files;
    }
    for (const auto &format : kImageFormats) {
        const QString mime = QString::fromLatin1(format.first);
        if (!data->hasFormat(mime))
            continue;
        // The first kind present ends the search even if it yields no file: when PNG and JPEG are
        // both offered, only the PNG is tried.
        if (std::optional<PickedFile> file = fileFromImageData(data->data(mime), int(format.second), 0))
            files.append(*file);
        break;
    }
    return files;
}

// True means the caller must leave the file out. The message goes out once per refused file, so
// two files that are too large give two messages.
bool QORDropRegion::refuseIfTooLarge(const QString &name, qint64 size)
{
    const std::optional<QString> refusal = droppedFileRefusal(m_channel, name, size);
    if (!refusal)
        return false;
    log.d(this, QStringLiteral("refuseIfTooLarge: %1 bytes over the channel's limit").arg(size));
    if (m_onRefused)
        m_onRefused(*refusal);
    return true;
}

std::optional<PickedFile> QORDropRegion::fileFromPath(const QString &path)
{
    // Only the file's status is read: its content stays on disk until sent.
    const QFileInfo info(path);
    // QFileInfo follows links: a link to a file passes, while a folder or a dangling link does
    // not.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    const QString name = info.fileName();
    if (refuseIfTooLarge(name, info.size()))
        return std::nullopt;
    return PickedFile { name, info.size(), info.absoluteFilePath() };
}

QString QORDropRegion::dropFolder() const
{
    if (!m_dropFolder.isEmpty())
        return m_dropFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("telvana-dropped"));
}

std::optional<PickedFile> QORDropRegion::fileFromImageData(const QByteArray &bytes, int kind, int position)
{
    QString name = droppedImageName(m_now(), position, DroppedImageKind(kind));
    // Tested before the folder is made, so an empty or refused image leaves nothing on disk.
    if (bytes.isEmpty() || refuseIfTooLarge(name, bytes.size()))
        return std::nullopt;
    const QString folder = dropFolder();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        log.e(this, QStringLiteral("_convertVirtualFileToPlatformFile: the folder could not be made"));
        return std::nullopt;
    }
    // Asked for on each write, so it also applies to a folder that existed before.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(QDir(folder).filePath(name));
    // A new file only: never write through a name that already exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        log.e(this, QStringLiteral("_convertVirtualFileToPlatformFile: %1").arg(file.errorString()));
        return std::nullopt;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush moves buffered bytes to the system, so an error such as a full disk shows up here
    // and the partial file can be removed.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        log.e(this, QStringLiteral("_convertVirtualFileToPlatformFile: %1").arg(file.errorString()));
        file.close();
        file.remove();
        return std::nullopt;
    }
    file.close();
    // The file stays on disk, because the picked file refers to it by path.
    return PickedFile { name, bytes.size(), QFileInfo(file).absoluteFilePath() };
}

} // namespace telvana
