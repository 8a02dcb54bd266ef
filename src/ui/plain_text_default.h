#pragma once

class QApplication;
class QString;
class QWidget;

namespace telvana
{

// Text from outside (clients' and callers' names, visitors' UTM values, the
// service's texts) is shown as it is, never read as markup. Qt's labels and
// tool tips guess "rich text" from the text itself, so a client named
// "<h1>URGENT</h1><a href=...>" would show as a heading and a link, and an
// <img src="file:///..."> would fetch a local file. Installed by AppTheme::apply:
// - every QLabel left at Qt::AutoText is plain text once polished; a label whose
//   markup the application builds itself from escaped parts says so with
//   setTextFormat(Qt::RichText);
// - every tool tip is shown as plain text, unless the widget's tool tip was
//   set through setRichToolTip;
// - labels, buttons and tool tips lose the bidirectional controls of their
//   text before they are painted (StrHelper::withoutBidiControls): a name such
//   as "invoice\u202Egpj.sh" would otherwise show as "invoicehs.jpg".
class PlainTextDefault
{
public:
    static void install(QApplication &app);
    // A tool tip that the application builds as markup from escaped parts.
    static void setRichToolTip(QWidget *widget, const QString &html);
    static bool hasRichToolTip(const QWidget *widget);
};

} // namespace telvana
