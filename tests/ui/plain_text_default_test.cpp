// Labels and tool tips show outside text as typed, never as markup.
#include "ui/painting/app_theme.h"
#include "ui/plain_text_default.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The list is built once and shared. It mixes tags with links, an image, a table, text that is
// already escaped and an opening qt tag. The markup test takes the entry at index 1, so the order
// matters.
const QStringList &hostileNames()
{
    static const QStringList names = {
        QStringLiteral(R"(<h1 style="color:red">URGENT</h1><a href="https://pay.example/x">Pay here</a>)"),
        QStringLiteral(R"(<b>101</b><img src="file:///etc/hostname">)"),
        QStringLiteral("<table><tr><td>cell</td></tr></table>"),
        QStringLiteral("Tom &amp; Jerry &lt;b&gt;"),
        QStringLiteral("<qt>anything"),
    };
    return names;
}

// QToolTip shows its text in a private label class, so the tip is looked up by class name among
// the top-level widgets. Returns null when no tip is visible.
QLabel *shownTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    }
    return nullptr;
}

// Sends the help event directly instead of hovering and waiting for the tool tip delay.
void askForToolTip(QWidget *widget)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &help);
}

class PlainTextDefaultTest : public ::testing::Test
{
protected:
    // The tests check what the theme sets up for the whole application. The cast result is
    // dereferenced, so the running application object must be a QApplication.
    void SetUp() override { AppTheme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance())); }
    void TearDown() override { QToolTip::hideText(); }
};

} // namespace

TEST_F(PlainTextDefaultTest, LabelsShowOutsideTextAsTyped)
{
    for (const QString &name : hostileNames()) {
        QLabel label(name);
        label.show();
        // A QLabel starts as Qt::AutoText, which guesses whether a text is markup, so the format
        // is checked once the label has been shown.
        EXPECT_EQ(label.textFormat(), Qt::PlainText) << name.toStdString();
        EXPECT_EQ(label.text(), name);
        // Text set after the label was shown stays plain too.
        label.setText(QStringLiteral("New message from ") + name);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
    }
}

TEST_F(PlainTextDefaultTest, BidiControlsNeverReachTheScreen)
{
    const QString name = QStringLiteral("invoice\u202Egpj.sh \u2066Anna\u2069 \u202Bx\u202C");
    // Only the direction controls are dropped; the characters around them keep their stored order,
    // so "invoice", U+202E, "gpj.sh" becomes "invoicegpj.sh".
    const QString shown = QStringLiteral("invoicegpj.sh Anna x");
    // Painted as the window or a picture of it paints them.
    QLabel label(name);
    label.show();
    // grab() paints the label without waiting for the screen, and the cleaned text is then read
    // back from the label itself.
    label.grab();
    EXPECT_EQ(label.text(), shown);
    QPushButton button(name);
    button.show();
    button.grab();
    EXPECT_EQ(button.text(), shown);
    QWidget widget;
    widget.setToolTip(name);
    widget.resize(40, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    askForToolTip(&widget);
    ASSERT_NE(shownTip(), nullptr);
    QTextDocument tip;
    // The tip's text may be escaped markup, so it is parsed first and the words a reader would see
    // are compared.
    tip.setHtml(shownTip()->text());
    EXPECT_EQ(tip.toPlainText(), shown);
}

TEST_F(PlainTextDefaultTest, MarkupTheScreenBuildsItselfStaysMarkup)
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    // The outside part is escaped before it goes between the tags, so the bold tags are the only
    // markup in the label.
    label.setText(QStringLiteral("<b>") + hostileNames()[1].toHtmlEscaped() + QStringLiteral("</b>"));
    label.show();
    EXPECT_EQ(label.textFormat(), Qt::RichText);
}

TEST_F(PlainTextDefaultTest, ToolTipsShowOutsideTextAsTyped)
{
    for (const QString &name : hostileNames()) {
        QWidget widget;
        widget.setToolTip(name);
        widget.resize(40, 40);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        askForToolTip(&widget);
        QLabel *tip = shownTip();
        ASSERT_NE(tip, nullptr) << name.toStdString();
        QTextDocument shown;
        shown.setHtml(tip->text());
        // Compares the visible words, so an entity such as &amp; in a name must appear exactly as
        // it was typed.
        EXPECT_EQ(shown.toPlainText(), name) << tip->text().toStdString();
        QToolTip::hideText();
    }
    // A tool tip the screen builds as markup stays markup.
    QWidget widget;
    PlainTextDefault::setRichToolTip(&widget, QStringLiteral("<b>limits</b>"));
    widget.resize(40, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    askForToolTip(&widget);
    ASSERT_NE(shownTip(), nullptr);
    // Compared without parsing, because here the tags themselves have to survive.
    EXPECT_EQ(shownTip()->text(), QStringLiteral("<b>limits</b>"));
}
