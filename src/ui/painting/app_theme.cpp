#include "ui/painting/app_theme.h"

#include "ui/painting/app_colors.h"
#include "ui/plain_text_default.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace telvana
{

void AppTheme::apply(QApplication &app)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(0xFFFAFAFA));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, AppColors::black85());
    palette.setColor(QPalette::Text, AppColors::black85());
    palette.setColor(QPalette::ButtonText, AppColors::black85());
    palette.setColor(QPalette::Highlight, QColor(39, 106, 196, 128));
    palette.setColor(QPalette::HighlightedText, AppColors::black85());
    palette.setColor(QPalette::Link, QColor::fromRgba(AppColors::primary));
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 110));
    QApplication::setPalette(palette);
    PlainTextDefault::install(app);
}

} // namespace telvana
