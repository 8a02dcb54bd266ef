#pragma once

#include "models/client.h"
#include "models/client_contact.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

namespace telvana
{

// The small icon button at the end of a contact row: one of the pop-up menu
// icons ("call", "transfer_call", ...) 28 high, tinted, with a round press
// highlight of radius 20. A button without a press action ignores presses.
class TileIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    TileIconButton(const QString &iconName, const QColor &color, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    QColor iconColor() const { return m_color; }
    void setIconColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_hovered = false;
};

// Adds the phone number to an existing client: hands the contact editor a new
// phone direction named "work" holding exactly the number.
class TileAddButton : public TileIconButton
{
    Q_OBJECT
public:
    struct Request {
        bool crmIntegrationExists = false;
        qint64 clientId = 0;
        ClientContact contact;
    };
    using OpenEditor = std::function<void(const Request &request)>;

    TileAddButton(std::optional<QString> phone, bool crmIntegrationExists, Client client, OpenEditor openEditor,
        QWidget *parent = nullptr);

    // A new phone direction: a fresh id unique in this run, named "work", marked new.
    static ClientContact newPhoneContact(const QString &phone);

private:
    std::optional<QString> m_phone;
    bool m_crmIntegrationExists;
    Client m_client;
    OpenEditor m_openEditor;
};

// A labelled icon button of the action strips: the icon over a small centred
// label, black while hovered, else 60 % black. No action: disabled.
class TileMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    TileMenuButton(
        const QString &iconName, const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_label;
    bool m_hovered = false;
};

} // namespace telvana
