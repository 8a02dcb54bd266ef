#pragma once

#include "services/helpers/platform_file.h"

#include <QWidget>

namespace telvana::chat
{

// The badge of a picked or dropped file: a small disc holding the glyph of
// its media kind (image, audio, video, any other file).
class FileKindIcon : public QWidget
{
    Q_OBJECT
public:
    explicit FileKindIcon(const PlatformFile &file, int size = 32, QWidget *parent = nullptr);

    char16_t codePoint() const { return m_codePoint; }
    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_codePoint;
    int m_size;
};

} // namespace telvana::chat
