/*
 * Sets up the application's look in two layers. AppTheme::apply puts a font and a palette on the
 * QApplication, then installs an event filter that waits for widgets to be polished. When a scroll
 * bar, combo box, slider, check box, radio button or progress bar arrives, the filter gives that
 * one widget the sheet built by AppTheme::styleSheet. The sheet text is produced once, when the
 * filter is created, and is then reused. A control polished before apply has run is not seen by
 * the filter, so apply belongs before the first window is shown.
 */
#include "ui/painting/app_theme.h"

#include "ui/painting/app_colors.h"
#include "ui/plain_text_default.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

namespace telvana
{

namespace
{
// Gives the controls the kit does not draw the application's style sheet as
// they are first polished. Set on the whole application, the sheet would turn
// every widget over to the style-sheet style, and the kit's own widgets
// (tab bars, buttons) would measure themselves differently.
class ControlStyler : public QObject
{
public:
    explicit ControlStyler(QObject *parent)
        : QObject(parent)
        , m_sheet(AppTheme::styleSheet())
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application sees the events of plain QObjects too, so the isWidgetType
        // test is what makes the static_cast valid.
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            style(static_cast<QWidget *>(watched));
        // The event is passed on rather than consumed; swallowing Polish would keep the widget
        // from doing its own polishing.
        return QObject::eventFilter(watched, event);
    }

private:
    void style(QWidget *widget)
    {
        // qobject_cast also accepts subclasses, so a class derived from QComboBox, for instance,
        // is styled as well.
        const bool control = qobject_cast<QScrollBar *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QSlider *>(widget) || qobject_cast<QCheckBox *>(widget)
            || qobject_cast<QRadioButton *>(widget) || qobject_cast<QProgressBar *>(widget);
        // The property marks a widget that already has the sheet. Without it a second Polish event
        // would put the sheet in front of a string that already contains it.
        if (!control || widget->property("telvanaThemed").toBool())
            return;
        // Set before setStyleSheet, so that a Polish event raised from within that call finds the
        // mark and stops here.
        widget->setProperty("telvanaThemed", true);
        // The widget's own rules come last and win.
        widget->setStyleSheet(m_sheet + widget->styleSheet());
    }

    QString m_sheet;
};

// Writes a colour in the form a style sheet reads, with alpha as a whole number from 0 to 255:
// opaque black becomes "rgba(0,0,0,255)".
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}
} // namespace

QString AppTheme::styleSheet()
{
    // fromRgba keeps the alpha byte of the value, which the plain QColor(QRgb) constructor would
    // drop.
    const QString green = rgba(QColor::fromRgba(AppColors::primary));
    QColor paleGreen = QColor::fromRgba(AppColors::primary);
    // 64 of 255 is about a quarter opacity; this tint is used for the slider grooves and the
    // progress bar track.
    paleGreen.setAlpha(64);
    const QString pale = rgba(paleGreen);
    const QString grey = rgba(QColor::fromRgba(AppColors::grey));
    const QString frame = rgba(AppColors::black60());
    const QString text = rgba(AppColors::black85());
    const QString light = rgba(QColor::fromRgba(AppColors::lightGreen));
    const QString dark = rgba(QColor::fromRgba(AppColors::darkText));
    // The sizes depend on each other. A 16px slider thumb on a 4px groove needs -6px margins (4 +
    // 6 + 6 = 16), and its 8px radius makes it round. The radio indicator is 16px plus two 2px
    // borders, 20px in all, hence its radius of 10. The combo box's 28px right padding keeps text
    // clear of the 24px drop-down. A vertical slider fills its add-page, the part below the thumb,
    // where a horizontal one fills its sub-page.
    QString sheet = QStringLiteral(
        // Thin scroll bars without arrow buttons: a rounded grey thumb on no track.
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: rgba(0,0,0,61); border-radius: 3px; min-height: 32px;"
        " margin: 1px; }"
        "QScrollBar::handle:horizontal { background: rgba(0,0,0,61); border-radius: 3px; min-width: 32px;"
        " margin: 1px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(0,0,0,110); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
        // Combo boxes: a white field with a grey frame, green when open or focused.
        "QComboBox { background: white; color: %TEXT%; border: 1px solid %GREY%; border-radius: 6px;"
        " padding: 4px 28px 4px 10px; min-height: 24px; }"
        "QComboBox:focus, QComboBox:on { border-color: %GREEN%; }"
        "QComboBox:disabled { color: %GREY%; }"
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
        " border: none; }"
        "QComboBox::down-arrow { image: url(:/assets/images/controls/drop_down.svg); width: 18px; height: 18px; }"
        "QComboBox QAbstractItemView { background: white; color: %TEXT%; border: 1px solid %GREY%; outline: 0;"
        " selection-background-color: %LIGHT%; selection-color: %DARK%; }"
        // Sliders: a green track and a round green thumb.
        "QSlider::groove:horizontal { height: 4px; background: %PALE%; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %GREEN%; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: %GREEN%; width: 16px; height: 16px; margin: -6px 0;"
        " border-radius: 8px; }"
        "QSlider::groove:vertical { width: 4px; background: %PALE%; border-radius: 2px; }"
        "QSlider::add-page:vertical { background: %GREEN%; border-radius: 2px; }"
        "QSlider::handle:vertical { background: %GREEN%; width: 16px; height: 16px; margin: 0 -6px;"
        " border-radius: 8px; }"
        "QSlider::handle:disabled, QSlider::sub-page:disabled { background: %GREY%; }"
        // Check boxes and radio buttons: a frame that fills green when chosen.
        "QCheckBox, QRadioButton { spacing: 10px; color: %TEXT%; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 16px; height: 16px; }"
        "QCheckBox::indicator { border: 2px solid %FRAME%; border-radius: 3px; background: white; }"
        "QCheckBox::indicator:checked { border-color: %GREEN%; background: %GREEN%;"
        " image: url(:/assets/images/controls/check_mark.svg); }"
        "QRadioButton::indicator { border: 2px solid %FRAME%; border-radius: 10px; background: white; }"
        "QRadioButton::indicator:checked { border-color: %GREEN%; background: qradialgradient(cx:0.5, cy:0.5,"
        " radius:0.5, fx:0.5, fy:0.5, stop:0 %GREEN%, stop:0.55 %GREEN%, stop:0.62 white, stop:1 white); }"
        "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: %GREY%; }"
        "QCheckBox::indicator:checked:disabled { background: %GREY%; }"
        // Progress bars: a thin green line on its pale track, no text.
        "QProgressBar { background: %PALE%; border: none; border-radius: 2px; max-height: 4px; color: transparent;"
        " text-align: center; }"
        "QProgressBar::chunk { background: %GREEN%; border-radius: 2px; }");
    // Each replace edits the sheet in place and returns it, so the chain fills in every token. The
    // inserted colours contain no percent sign, so the order of the calls does not matter. A new
    // token in the sheet needs its own line here.
    sheet.replace(QStringLiteral("%GREEN%"), green)
        .replace(QStringLiteral("%PALE%"), pale)
        .replace(QStringLiteral("%GREY%"), grey)
        .replace(QStringLiteral("%FRAME%"), frame)
        .replace(QStringLiteral("%TEXT%"), text)
        .replace(QStringLiteral("%LIGHT%"), light)
        .replace(QStringLiteral("%DARK%"), dark);
    return sheet;
}

void AppTheme::apply(QApplication &app)
{
    QFont font(QStringLiteral("Roboto"));
    // A pixel size, unlike a point size, does not vary with the screen's logical DPI.
    font.setPixelSize(14);
    QApplication::setFont(font);

    // Starting from the current palette keeps the existing colours of the roles that are not set
    // below.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(0xFFFAFAFA));
    palette.setColor(QPalette::Base, Qt::white);
    // Without a colour group, setColor writes the active, inactive and disabled groups alike, so
    // these roles do not dim text in disabled widgets.
    palette.setColor(QPalette::WindowText, AppColors::black85());
    palette.setColor(QPalette::Text, AppColors::black85());
    palette.setColor(QPalette::ButtonText, AppColors::black85());
    palette.setColor(QPalette::Highlight, QColor(39, 106, 196, 128));
    // The same colour as normal text, so selecting text changes only what is behind it.
    palette.setColor(QPalette::HighlightedText, AppColors::black85());
    palette.setColor(QPalette::Link, QColor::fromRgba(AppColors::primary));
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 110));
    QApplication::setPalette(palette);
    // Lets apply run again without adding a second filter, which would be called for every event
    // in the application.
    if (!app.property("telvanaControlStyler").toBool()) {
        app.setProperty("telvanaControlStyler", true);
        // The application is the parent and deletes the styler.
        app.installEventFilter(new ControlStyler(&app));
    }
    PlainTextDefault::install(app);
}

} // namespace telvana
