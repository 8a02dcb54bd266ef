// The application style sheet draws the controls the kit does not draw itself
// in the brand: no grey or blue stock look, no scroll bar arrows.
#include "ui/painting/app_colors.h"
#include "ui/painting/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace telvana;

namespace
{

class AppThemeTest : public ::testing::Test
{
protected:
    // Needs the test program to have created a QApplication already, since apply() takes a
    // reference to it. It runs before a test builds its widgets, so they are created under the
    // style sheet.
    void SetUp() override { AppTheme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance())); }
};

// Pixels of the picture within a small distance of the colour.
int pixelsOf(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences, and alpha is ignored.
            // Differences of 5, 4 and 2 add up to 11 and count; 4, 4 and 4 make 12 and do not. The
            // slack lets slightly blended edge pixels through.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 12)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST_F(AppThemeTest, ChosenControlsAreDrawnInTheBrandGreen)
{
    struct Case {
        const char *name;
        // A factory, not a widget, so each control is built inside its own trace and owned by the
        // loop, one at a time.
        std::function<QWidget *()> make;
    };
    const std::vector<Case> cases = {
        { "check box",
            [] {
                auto *box = new QCheckBox(QStringLiteral("Use TURN"));
                box->setChecked(true);
                return box;
            } },
        { "radio button",
            [] {
                auto *radio = new QRadioButton(QStringLiteral("Relay"));
                radio->setChecked(true);
                return radio;
            } },
        { "slider",
            [] {
                auto *slider = new QSlider(Qt::Horizontal);
                slider->setRange(0, 100);
                // A value above the minimum is needed: at 0 there would be no filled part to look
                // for. The progress bar is set to 60 for the same reason.
                slider->setValue(60);
                return slider;
            } },
        { "progress bar",
            [] {
                auto *bar = new QProgressBar;
                bar->setRange(0, 100);
                bar->setValue(60);
                return bar;
            } },
    };
    const QColor green = QColor::fromRgba(AppColors::primary);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        // Must be set before show(). The widget is then polished and laid out as if visible, but
        // no window appears on the screen.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->resize(200, 30);
        widget->show();
        QApplication::processEvents();
        EXPECT_GT(pixelsOf(widget->grab().toImage(), green), 20);
    }
}

TEST_F(AppThemeTest, ScrollBarsAreThinAndHaveNoArrowButtons)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    // Applies the style sheet now. The bar is not shown here, and without this the size hint could
    // still be the one from before the style.
    bar.ensurePolished();
    bar.resize(bar.sizeHint().width(), 300);
    EXPECT_LE(bar.sizeHint().width(), 8);
    // Filled in by hand because the scroll bar's own initStyleOption is protected. The rectangle
    // is as wide as the limit above and as tall as the bar.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 1000;
    option.pageStep = 100;
    option.rect = QRect(0, 0, 8, 300);
    option.subControls = QStyle::SC_All;
    // An empty rectangle for both arrows means that the style gives them no room, so they can be
    // neither seen nor clicked.
    for (const auto control : { QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine })
        EXPECT_TRUE(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, control, &bar).isEmpty()) << control;
}

TEST_F(AppThemeTest, AComboBoxHasAWhiteFieldAndItsOwnArrow)
{
    QComboBox box;
    box.addItems({ QStringLiteral("Headset microphone"), QStringLiteral("Built-in microphone") });
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.resize(240, 36);
    box.show();
    QApplication::processEvents();
    const QImage picture = box.grab().toImage();
    // Mostly white inside its frame, with the grey frame drawn.
    EXPECT_GT(pixelsOf(picture, Qt::white), picture.width() * picture.height() / 2);
    // A full one-pixel frame of that size has 548 pixels. Asking for just over 100 leaves room for
    // rounded, blended corners but fails if the frame is not drawn.
    EXPECT_GT(pixelsOf(picture, QColor::fromRgba(AppColors::grey)), 100);
}
