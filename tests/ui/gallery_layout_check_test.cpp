// The gallery's layout check on small pages made to show one fault each.
#include "layout_check.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace telvana::gallery;

namespace
{

// These sizes also appear in the expected text "window is 320x400" below, so change them together.
constexpr int kWidth = 320;
constexpr int kHeight = 400;

// Shows the page off screen and then measures it. Several rounds of events are run because
// handling one layout or resize event can post another, and a single pass might measure a
// half-settled page. It can be called again on the same page, which a later test does after adding
// a widget; the caller keeps ownership.
std::vector<LayoutProblem> check(QWidget *page)
{
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(kWidth, kHeight);
    page->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return layoutProblems(page, kWidth, kHeight);
}

// Makes the failure text, one problem to a line, so that a failed check tells which widgets were
// reported.
QString names(const std::vector<LayoutProblem> &problems)
{
    QStringList all;
    for (const LayoutProblem &problem : problems)
        all << problem.widget + QStringLiteral(": ") + problem.what;
    return all.join(QLatin1Char('\n'));
}

// Also wider than the 120 and 100 pixel widgets below, so the one text serves both the page that
// is too wide and the cut texts.
const QString kLong = QStringLiteral("A label text far too long to fit into a window of three hundred pixels");

// Paints its text at its left edge, as wide as the text is.
class PaintedText : public QWidget
{
public:
    explicit PaintedText(QString text, bool elide)
        : m_text(std::move(text))
        , m_elide(elide)
    {
        setObjectName(QStringLiteral("painted"));
        // The size is fixed and does not follow the text, so Qt's size hints cannot reveal that
        // the text is too long. The check has to notice what is painted.
        setFixedSize(100, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // When shortened, the text is fitted to the widget's 100 pixels and ends in an ellipsis.
        // Otherwise the full string is drawn and whatever passes the right edge is clipped away.
        const QString shown = m_elide ? fontMetrics().elidedText(m_text, Qt::ElideRight, width()) : m_text;
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString m_text;
    bool m_elide;
};

} // namespace

TEST(GalleryLayoutCheck, AFittingPageHasNoProblem)
{
    auto page = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(page.get());
    auto *label = new QLabel(QStringLiteral("Short"), page.get());
    label->setObjectName(QStringLiteral("short"));
    column->addWidget(label);
    column->addWidget(new QPushButton(QStringLiteral("OK"), page.get()));
    // Built without a parent; adding it to the page's layout makes it a child of the page, which
    // then deletes it.
    column->addWidget(new PaintedText(QStringLiteral("Fits"), false));
    // The streamed text is evaluated only on failure, so the second check() does not run when the
    // page passes.
    EXPECT_TRUE(check(page.get()).empty()) << names(check(page.get())).toStdString();
}

TEST(GalleryLayoutCheck, APageWiderThanTheWindowNamesTheWidgetThatAsksForIt)
{
    auto page = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(page.get());
    auto *holder = new QWidget(page.get());
    holder->setObjectName(QStringLiteral("holder"));
    auto *row = new QVBoxLayout(holder);
    // A label without word wrap asks for the full width of its text. That minimum passes up
    // through the row, the holder and the column and forces the page beyond 320 pixels. The report
    // has to name this label, where the demand starts, and not the holder that merely passes it
    // on.
    auto *wide = new QLabel(kLong, holder);
    wide->setObjectName(QStringLiteral("wide"));
    row->addWidget(wide);
    column->addWidget(holder);
    const auto problems = check(page.get());
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().widget, QStringLiteral("QLabel#wide")) << names(problems).toStdString();
    EXPECT_TRUE(problems.front().what.contains(QStringLiteral("window is 320x400"))) << names(problems).toStdString();
}

TEST(GalleryLayoutCheck, TextsCutWithoutAnEllipsisAreFoundAndShortenedOnesPass)
{
    struct Case {
        const char *name;
        // The page gets no layout here, so the geometry a factory sets stays as it is.
        std::function<QWidget *(QWidget *parent)> make;
        bool cut;
    };
    const std::vector<Case> cases = {
        { "label squeezed",
            [](QWidget *parent) {
                auto *label = new QLabel(kLong, parent);
                label->setGeometry(0, 0, 120, 30);
                return label;
            },
            true },
        { "label shortened to its width",
            [](QWidget *parent) {
                auto *label = new QLabel(parent);
                label->setGeometry(0, 0, 120, 30);
                // The ellipsis is made for the label's own 120 pixels, so the text fits and the
                // shortening is visible to the reader. That is what separates this case from the
                // squeezed label.
                label->setText(label->fontMetrics().elidedText(kLong, Qt::ElideRight, 120));
                return label;
            },
            false },
        { "wrapped label missing its last line",
            [](QWidget *parent) {
                auto *label = new QLabel(kLong, parent);
                label->setWordWrap(true);
                // At 120 pixels wide the text wraps to several lines, but the height has room for
                // one line and 2 pixels more. The width is fine here; it is the height that cuts.
                label->setGeometry(0, 0, 120, label->fontMetrics().height() + 2);
                return label;
            },
            true },
        { "button narrower than its text",
            [](QWidget *parent) {
                auto *button = new QPushButton(QStringLiteral("Apply the changes now"), parent);
                button->setGeometry(0, 0, 60, 40);
                return button;
            },
            true },
        { "text painted past the widget's edge",
            [](QWidget *parent) {
                auto *painted = new PaintedText(kLong, false);
                // The constructor takes no parent, so it is set here. This must come before the
                // page is shown, since a child added later stays hidden until show() is called on
                // it.
                painted->setParent(parent);
                return painted;
            },
            true },
        { "painted text shortened with an ellipsis",
            [](QWidget *parent) {
                auto *painted = new PaintedText(kLong, true);
                painted->setParent(parent);
                return painted;
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto page = std::make_unique<QWidget>();
        QWidget *widget = c.make(page.get());
        // Set after the factory so that it replaces the name "painted". The reported names differ
        // in their class part, so the check below compares just the ending.
        widget->setObjectName(QStringLiteral("probe"));
        const auto problems = check(page.get());
        // Exactly one problem for a cut text: reporting the same widget twice fails as well.
        EXPECT_EQ(problems.size(), c.cut ? 1u : 0u) << names(problems).toStdString();
        if (!problems.empty())
            EXPECT_TRUE(problems.front().widget.endsWith(QStringLiteral("#probe"))) << names(problems).toStdString();
    }
}

TEST(GalleryLayoutCheck, AWidgetSlicedByItsParentIsNamedOnceButAScrolledOneIsNot)
{
    auto page = std::make_unique<QWidget>();
    auto *box = new QWidget(page.get());
    box->setObjectName(QStringLiteral("box"));
    box->setGeometry(0, 0, 200, 100);
    auto *sliced = new QWidget(box);
    sliced->setObjectName(QStringLiteral("sliced"));
    // Starts at 150 and is 100 wide, so it ends at 250 in a box of 200: 50 pixels are lost on the
    // right. Vertically it ends at 50 of 100 and fits.
    sliced->setGeometry(150, 10, 100, 40);
    // Its child is cut too, but the parent already tells.
    (new QLabel(QStringLiteral("x"), sliced))->setGeometry(0, 0, 100, 40);

    auto *scroll = new QScrollArea(page.get());
    scroll->setGeometry(0, 120, 300, 100);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tall = new QWidget;
    tall->setObjectName(QStringLiteral("tall"));
    // Six times as high as the area that shows it, but scrolling reaches the rest, so it must not
    // be reported. Its width of 280 stays below the area's 300, so nothing is hidden sideways,
    // where the scroll bar is off.
    tall->resize(280, 600);
    scroll->setWidget(tall);

    const auto problems = check(page.get());
    // One problem in total: neither the label inside the sliced widget nor the scrolled content
    // adds another.
    ASSERT_EQ(problems.size(), 1u) << names(problems).toStdString();
    EXPECT_EQ(problems.front().widget, QStringLiteral("QWidget#sliced"));
    EXPECT_TRUE(problems.front().what.contains(QStringLiteral("50 px right"))) << names(problems).toStdString();

    // A key the page must keep in view, scrolled below the area's edge.
    auto *key = new QWidget(tall);
    key->setObjectName(QStringLiteral("key"));
    // Lies from 500 to 540 in the content while the area shows at most its first 100 pixels, so
    // nothing of the 40 by 40 is visible.
    key->setGeometry(10, 500, 40, 40);
    // This property makes the difference: without it, a widget scrolled out of sight passes, as
    // the tall content did above.
    key->setProperty("telvanaKeepInView", true);
    // The page is already visible, and a child added to a visible parent stays hidden until it is
    // shown explicitly.
    key->show();
    const auto hidden = check(page.get());
    // The sliced widget is still reported, and the new problem comes after it, which is why back()
    // is the key.
    ASSERT_EQ(hidden.size(), 2u) << names(hidden).toStdString();
    EXPECT_EQ(hidden.back().widget, QStringLiteral("QWidget#key"));
    EXPECT_TRUE(hidden.back().what.contains(QStringLiteral("shows 0x0 of 40x40"))) << names(hidden).toStdString();
}

TEST(GalleryLayoutCheck, TheAllowListNeedsAReasonAndMatchesWholeFieldsOrAnything)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Four fields are followed by a reason after a separate "#". The "#" inside QLabel#title
    // belongs to the widget field, and a line that starts with "#" is not an entry.
    file.write("# screen language width widget # reason\n"
               "settings_voip ru 320 QLabel#title # the Russian title has no shorter form yet\n"
               "call_screen * * QWidget<QScrollArea#callBody # the body does not scroll yet\n");
    // Closing flushes the entries so that load() can read them. The temporary file stays on disk
    // until its object is destroyed.
    file.close();
    LayoutAllowList allowed;
    QString error;
    ASSERT_TRUE(allowed.load(file.fileName(), &error)) << error.toStdString();
    EXPECT_TRUE(allowed.allows("settings_voip", "ru", 320, "QLabel#title"));
    // A fixed field must match in full: width 600 is not 320, and below, "QLabel#titl" does not
    // match although it is a prefix of the entry.
    EXPECT_FALSE(allowed.allows("settings_voip", "ru", 600, "QLabel#title"));
    EXPECT_FALSE(allowed.allows("settings_voip", "ru", 320, "QLabel#titl"));
    // The stars stand for language and width, so "pl" and 600 match an entry that mentions
    // neither.
    EXPECT_TRUE(allowed.allows("call_screen", "pl", 600, "QWidget<QScrollArea#callBody"));
    // Has to come after the queries above: an entry counts as used once a query has matched it,
    // and by now both have.
    EXPECT_TRUE(allowed.unused().isEmpty());

    QTemporaryFile bare;
    ASSERT_TRUE(bare.open());
    bare.write("settings_voip ru 320 QLabel#title\n");
    bare.close();
    LayoutAllowList refused;
    // The same entry as above but without its reason. The whole load fails, and the message must
    // say what is lacking.
    EXPECT_FALSE(refused.load(bare.fileName(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("reason")));
}
