#pragma once

#include "models/messenger_integrations.h"
#include "models/platform_media_file.h"

#include <QWidget>
#include <functional>

class QMimeData;

namespace telvana
{

// Wraps a view and takes files dropped on it: files of the file system (by
// their path; never read here) and PNG, JPEG or GIF images that exist only as
// dragged data (written to a private temporary file). Files above the
// channel's limit for their kind are refused with "File is too large" before
// anything is read or written. While a drag is over the region it shows the
// "Drop files here" overlay. The owner gets the whole batch in one call,
// never an empty one.
class QORDropRegion : public QWidget
{
    Q_OBJECT
public:
    using OnDrop = std::function<void(const QList<PickedFile> &files)>;
    using OnRefused = std::function<void(const QString &message)>;

    QORDropRegion(QWidget *child, MessengerIntegrations channel, OnDrop onDrop, QWidget *parent = nullptr);

    // Where refusals go; an alert snack bar over the region by default.
    void setOnRefused(OnRefused onRefused) { m_onRefused = std::move(onRefused); }
    // Where image data from a drag is written (tests); a private folder under
    // the temporary folder by default.
    void setDropFolder(const QString &folder) { m_dropFolder = folder; }
    void setClock(std::function<qint64()> msSinceEpoch) { m_now = std::move(msSinceEpoch); }

    bool isDragging() const { return m_dragging; }
    QWidget *overlay() const { return m_overlay; }
    QWidget *child() const { return m_child; }

    // The picked files of dropped data (what a drop hands on, refusals aside).
    QList<PickedFile> filesOf(const QMimeData *data);
    // Whether a drag carrying this data can be dropped here.
    static bool offersKnownKind(const QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setDragging(bool dragging);
    std::optional<PickedFile> fileFromPath(const QString &path);
    std::optional<PickedFile> fileFromImageData(const QByteArray &bytes, int kind, int position);
    bool refuseIfTooLarge(const QString &name, qint64 size);
    QString dropFolder() const;

    QWidget *m_child;
    QWidget *m_overlay;
    MessengerIntegrations m_channel;
    OnDrop m_onDrop;
    OnRefused m_onRefused;
    QString m_dropFolder;
    std::function<qint64()> m_now;
    bool m_dragging = false;
};

} // namespace telvana
