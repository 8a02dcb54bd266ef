#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace telvana
{

// A round avatar: the photo, else the initials of the name in white on the
// background colour; a status dot (12) at the bottom right when a status
// colour is given, else with the phone flag a grey phone badge (a third of
// the size) there.
class Avatar : public QWidget
{
    Q_OBJECT
public:
    Avatar(const QString &name, const std::optional<QByteArray> &photo, double size, bool phone = false,
        std::optional<QColor> backgroundColor = std::nullopt, std::optional<QColor> statusColor = std::nullopt,
        QWidget *parent = nullptr);

    QString initials() const { return m_initials; }
    bool showsPhoto() const { return !m_photo.isNull(); }
    bool showsStatusDot() const { return m_status.has_value(); }
    bool showsPhoneBadge() const { return m_phone && !m_status; }
    double phoneBadgeSide() const { return m_size / 3; }
    double phoneBadgeIconSize() const { return m_size / 6; }
    QColor backgroundColor() const { return m_background; }

    // The initials of a name: empty for an empty text, a one-character text
    // itself, else the upper-cased first letters of the first two words (or
    // the first two letters of a single word).
    static QString initialsOf(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    QImage m_photo;
    double m_size;
    bool m_phone;
    QColor m_background;
    std::optional<QColor> m_status;
};

} // namespace telvana
