#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <functional>
#include <optional>

namespace telvana
{

class Avatar;

// The leading button of a client row: a flat light-green circle holding the
// avatar (48) with the initials or the photo, and the phone badge for a
// client imported from a phone. Without an action it is disabled.
class AvatarButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 48;

    AvatarButton(const QString &name, std::function<void()> onPressed, bool isImportedFromPhone,
        const std::optional<QByteArray> &photo, QWidget *parent = nullptr);

    Avatar *avatar() const { return m_avatar; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Avatar *m_avatar;
};

} // namespace telvana
