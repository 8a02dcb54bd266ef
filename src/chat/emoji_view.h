#pragma once

#include "chat/emoji_set.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;

namespace telvana::chat
{

class ChatInputField;
class GlyphButton;

// A grid of emoji, ten to a row, drawn with the colour emoji font.
class EmojiGrid : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiGrid(QWidget *parent = nullptr);
    void setEmoji(const QList<Emoji> &emoji);
    const QList<Emoji> &emoji() const { return m_emoji; }
    int cellSize() const;
    QRect cellRect(int index) const;
    int indexAt(QPoint point) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int columns = 10;
    static constexpr int maxEmojiPixels = 24;

Q_SIGNALS:
    void picked(const Emoji &emoji);
    // A long press or a right click on an emoji with skin tones.
    void skinToneRequested(const Emoji &emoji, QRect cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<Emoji> m_emoji;
    QTimer m_longPress;
    int m_pressed = -1;
    bool m_longPressed = false;
};

// The category tabs: recently used, then the seven categories of the table.
class EmojiCategoryBar : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiCategoryBar(QWidget *parent = nullptr);
    int count() const { return int(m_icons.size()); }
    int current() const { return m_current; }
    void setCurrent(int index);
    QSize sizeHint() const override;

    static constexpr int barHeight = 46;

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<const char *> m_icons;
    int m_current = 0;
    double m_indicator = 0;
    QVariantAnimation *m_animation;
};

// The emoji panel under the chat: search and backspace, the grid, the
// category tabs; picking an emoji writes it into the message field, puts it
// at the head of the recently used ones and gives the focus back to the field.
class EmojiView : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiView(ChatInputField *field, QWidget *parent = nullptr);

    // Writes the emoji into the field (replacing its selection) and records it.
    void pick(const QString &emoji);
    // Deletes the character before the field's cursor (a whole emoji counts as one).
    void backspace();
    void showCategory(int tab);
    void search(const QString &text);

    static constexpr int panelHeight = 256;
    static constexpr int maxRecents = 50;
    // The recently used emoji, latest first (shared by every panel of the
    // process), read from the settings file on first use.
    static QList<Emoji> &recents();
    // Reads the list again from the settings file, as a new start would.
    static void reloadRecents();
    // Where the settings file keeps the list.
    static QString recentsKey() { return QStringLiteral("chat/recentEmoji"); }

    EmojiGrid *grid() const { return m_grid; }
    EmojiCategoryBar *categoryBar() const { return m_bar; }
    QLabel *noRecentsLabel() const { return m_noRecents; }

private:
    void showSkinTones(const Emoji &emoji, QRect cell);
    void refresh();

    QPointer<ChatInputField> m_field;
    QLineEdit *m_search;
    GlyphButton *m_backspace;
    QScrollArea *m_scroll;
    EmojiGrid *m_grid;
    QLabel *m_noRecents;
    EmojiCategoryBar *m_bar;
    QWidget *m_tones = nullptr;
};

} // namespace telvana::chat
