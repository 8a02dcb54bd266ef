#pragma once

#include "chat/chat_rules.h"
#include "models/chat_message.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTextDocument;

namespace telvana::chat
{

enum class SeparatorFrequency { days };

// A bubble's decoration: its colour and its four corner radii.
struct BubbleDecoration {
    QColor color;
    BubbleCorners corners;
};

struct MessageListOptions {
    SeparatorFrequency dateSeparatorFrequency = SeparatorFrequency::days;
    // Shown across the top of the list while earlier messages load; a thin
    // indeterminate bar when false, a centred spinner when true.
    bool circularLoadEarlierIndicator = false;
    // Loads older messages; absent: the list never asks for them.
    std::function<QCoro::Task<>()> onLoadEarlier;
};

struct MessageOptions {
    bool showMessageTime = true;
    bool showOthersAvatar = false;
    bool showOthersName = false;
    std::optional<QColor> ownTimeColor;
    std::optional<QColor> timeColor;
    QMargins bubblePadding { 16, 8, 16, 8 };
    // The widest message column as a share of the window width (0.7 when absent).
    std::optional<double> maxBubbleWidthFactor;
    // The decoration of a bubble given the message and its older and newer neighbours.
    std::function<BubbleDecoration(const ChatMessage &, const ChatMessage *previous, const ChatMessage *next)>
        bubbleDecorationBuilder;
    // Run with the tapped media; absent: media tiles do not react to taps.
    std::function<void(const ChatMedia &)> onTapMedia;
    double bubbleRadius = 18;
    QColor primaryColor = QColor::fromRgba(0xFF4BAE50);

    QColor currentUserTextColor() const { return Qt::white; }
    QColor currentUserTimeTextColor() const { return ownTimeColor.value_or(currentUserTextColor()); }
};

struct InputOptions {
    bool sendAlwaysVisible = false;
    bool sendOnEnterKey = false;
    // Builds the send control around the send action; absent: the default send button.
    std::function<QWidget *(std::function<void()> send)> sendButtonBuilder;
    // The text of the field; owned by the caller. Absent: the bar makes its own.
    QPointer<QTextDocument> inputController;
    QList<QWidget *> leadingActions;
    QList<QWidget *> trailingActions;
    int fieldFontPixelSize = 16;
    int maxFieldLines = 1;
    bool trailingBeforeSend = false;
    QMargins barPadding { 0, 0, 0, 0 };
    QColor barLineColor = QColor(Qt::transparent);
    // The field's look: fill, corner radius, inner space, hint.
    QColor fieldFill = QColor(0xF5, 0xF5, 0xF5);
    int fieldRadius = 25;
    QMargins fieldContentPadding { 18, 10, 0, 10 };
    QString hint = QStringLiteral("Write a message...");
};

} // namespace telvana::chat
