/*
 * Paints a filled disc with a centred glyph; the code point is resolved once, at construction, and
 * each paint renders it for the current device pixel ratio.
 */
#include "chat/file_kind_icon.h"

#include "chat/chat_images.h"
#include "ui/painting/app_colors.h"

#include <QPainter>

namespace telvana::chat
{

FileKindIcon::FileKindIcon(const PlatformFile &file, int size, QWidget *parent)
    : QWidget(parent)
    , m_codePoint(PlatformFileExtension::iconCodePoint(file))
    , m_size(size)
{
    setFixedSize(size, size);
}

void FileKindIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::tint6());
    painter.drawEllipse(rect());
    // At the default size of 32 the glyph is qRound(17.6) = 18 pixels, which leaves 7 pixels on
    // each side.
    const int glyph = qRound(m_size * 0.55);
    const QImage image = ChatImages::glyph(m_codePoint, AppColors::black75(), glyph, devicePixelRatioF());
    painter.drawImage(QRect((m_size - glyph) / 2, (m_size - glyph) / 2, glyph, glyph), image);
}

} // namespace telvana::chat
