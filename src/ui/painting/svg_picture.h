#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <optional>

namespace telvana
{

// A vector picture from the application's assets, drawn at a given height
// (and width), optionally tinted: with a colour every drawn pixel takes that
// colour (source-in).
class SvgPicture : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { Cover, Contain, Fill };

    // assetPath is relative to the resource root ("assets/images/na.svg") or a
    // full ":/..." path.
    SvgPicture(const QString &assetPath, double height, std::optional<QColor> color = std::nullopt,
        Fit fit = Fit::Cover, std::optional<double> width = std::nullopt, QWidget *parent = nullptr);

    QString assetPath() const { return m_path; }
    std::optional<QColor> color() const { return m_color; }
    Fit fit() const { return m_fit; }
    bool isValidPicture() const { return m_valid; }
    void setColor(std::optional<QColor> color);
    void setAsset(const QString &assetPath);

    // The resource path of an asset path (":/assets/...").
    static QString resourcePath(const QString &assetPath);
    // Renders the picture into an image of the given size (for any painter).
    static QImage render(const QString &assetPath, QSize size, std::optional<QColor> color = std::nullopt,
        Fit fit = Fit::Contain, qreal devicePixelRatio = 1.0);
    // The same drawing as a button's icon.
    static QIcon icon(const QString &assetPath, QSize size, std::optional<QColor> color = std::nullopt,
        Fit fit = Fit::Contain, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    double m_height;
    std::optional<double> m_width;
    std::optional<QColor> m_color;
    Fit m_fit;
    QSizeF m_natural;
    bool m_valid = false;
};

} // namespace telvana
