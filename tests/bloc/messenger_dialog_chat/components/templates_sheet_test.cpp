// The reply templates sheet offscreen: loading, empty state, the language
// filter, and what choosing or closing hands back.
#include "bloc/messenger_dialog_chat/components/templates_sheet.h"
#include "ui/navigator/navigator.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Runs the event loop once, so routes closed outside it are destroyed.
void flushDeletes()
{
    // A nested loop is used because processEvents alone does not carry out deletions posted while
    // no loop was running.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Two templates with three texts between them: one in "en" and two in "uk", the second template
// having no name. The filter checks rest on these counts. The language list is separate from the
// texts, so it can be left empty while the texts keep their languages.
DialogTemplateResponse response(bool withLanguages)
{
    DialogTemplateResponse r;
    if (withLanguages)
        r.languagesList = { QStringLiteral("en"), QStringLiteral("uk") };
    r.templates = {
        { QStringLiteral("1"), QStringLiteral("Greeting"),
            { { QStringLiteral("en"), QStringLiteral("Hello, how can I help?"), true },
                { QStringLiteral("uk"), QStringLiteral("Вітаю, чим допомогти?"), false } } },
        { QStringLiteral("2"), std::nullopt,
            { { QStringLiteral("uk"), QStringLiteral("Дякуємо за звернення"), false } } },
    };
    return r;
}

} // namespace

TEST(TemplatesSheet, LoadingEmptyAndListed)
{
    TemplatesSheet sheet([](std::optional<QString>) {});
    // The state carries templates and the loading flag together; progress wins, and nothing is
    // listed until the flag is cleared.
    sheet.render(TemplatesSheetState { response(true), true });
    EXPECT_TRUE(sheet.showsProgress());
    EXPECT_TRUE(sheet.listedTexts().isEmpty());

    sheet.render(TemplatesSheetState { DialogTemplateResponse::empty(), false });
    EXPECT_TRUE(sheet.showsEmptyState());
    EXPECT_EQ(sheet.languageButton(), nullptr);

    sheet.render(TemplatesSheetState { response(false), false });
    EXPECT_FALSE(sheet.showsEmptyState());
    EXPECT_EQ(sheet.languageButton(), nullptr); // no languages: no filter
    // All three texts are listed, as the count is of texts and not of the two templates.
    EXPECT_EQ(sheet.listedTexts().size(), 3);
    EXPECT_EQ(sheet.listedNames(), (QList<QString> { "Greeting" })); // a template without a name shows only its texts
}

TEST(TemplatesSheet, LanguageFilterNarrowsAndAllRestores)
{
    TemplatesSheet sheet([](std::optional<QString>) {});
    sheet.render(TemplatesSheetState { response(true), false });
    ASSERT_NE(sheet.languageButton(), nullptr);
    // The test takes ownership of the built menu. It is declared after the sheet, so it is deleted
    // before it.
    std::unique_ptr<QMenu> menu(sheet.buildLanguageMenu());
    QList<QString> entries;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            entries.append(action->text());
    EXPECT_EQ(entries, (QList<QString> { "All", "en", "uk" }));

    // Relies on the order checked just above, where "uk" is the last entry.
    menu->actions().last()->trigger(); // "uk"
    EXPECT_EQ(sheet.selectedLanguage(), "uk");
    // One text from each template, in template order; the English text of the first template is
    // left out.
    EXPECT_EQ(sheet.listedTexts(),
        (QList<QString> { QString::fromUtf8("Вітаю, чим допомогти?"), QString::fromUtf8("Дякуємо за звернення") }));
    // A language that no text uses gives an empty list, which is not the same as having no
    // templates.
    sheet.selectLanguage(QStringLiteral("pl"));
    EXPECT_TRUE(sheet.listedTexts().isEmpty());
    EXPECT_FALSE(sheet.showsEmptyState()); // the response holds templates
    // No language means no filter, which selectedLanguage() reports as "all".
    sheet.selectLanguage(std::nullopt);
    EXPECT_EQ(sheet.selectedLanguage(), "all");
    EXPECT_EQ(sheet.listedTexts().size(), 3);
}

TEST(TemplatesSheet, ChoosingClosesWithTheTextAndClosingOrATapOutsideGivesNone)
{
    QWidget window;
    auto *navigator = new Navigator(&window);
    navigator->resize(400, 710);
    navigator->push(new QWidget, QStringLiteral("/dialog"));
    window.resize(400, 710);
    window.show();

    // Collects the outcome of all three sheets, where an empty optional means that nothing was
    // chosen.
    QList<std::optional<QString>> results;
    TemplatesSheet *sheet
        = showTemplatesSheet(navigator->currentPage(), [&](std::optional<QString> r) { results.append(r); });
    sheet->render(TemplatesSheetState { response(true), false });
    EXPECT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::BottomSheet);
    // The first listed text is the English greeting, which is what results[0] must hold.
    sheet->chooseText(sheet->listedTexts().first());
    QApplication::processEvents();
    EXPECT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::Page);

    // The old pointer is replaced here, as the previous sheet has been closed and must not be used
    // again.
    sheet = showTemplatesSheet(navigator->currentPage(), [&](std::optional<QString> r) { results.append(r); });
    sheet->render(TemplatesSheetState { response(true), false });
    sheet->close();
    QApplication::processEvents();

    // A tap outside closes the route, which destroys the sheet.
    sheet = showTemplatesSheet(navigator->currentPage(), [&](std::optional<QString> r) { results.append(r); });
    navigator->pop();
    // The result for this sheet is checked next, so the loop has to run first to let the pending
    // deletion happen.
    flushDeletes();

    // Three sheets and exactly three results: a sheet that reported twice, once on closing and
    // again on destruction, would raise the count.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0], "Hello, how can I help?");
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
}

// Opened over a screen, the sheet rises from the screen's bottom edge, half
// the screen high, whatever it shows: the empty text as much as a list.
TEST(TemplatesSheet, OpensInViewAtTheBottomOfTheScreen)
{
    struct Case {
        const char *name;
        DialogTemplateResponse templates;
    };
    const Case cases[] = { { "empty", DialogTemplateResponse::empty() }, { "listed", response(true) } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own navigator, so no route or layout is carried over from the one
        // before.
        Navigator navigator;
        navigator.resize(400, 710);
        auto *page = new QWidget;
        navigator.push(page, QStringLiteral("page"));
        navigator.show();
        TemplatesSheet *sheet = showTemplatesSheet(page, [](std::optional<QString>) {});
        flushDeletes();
        // Renders the loading state first and then the finished one, because swapping the content
        // must not move the sheet. Running the loop in between gives the layout a chance to
        // settle.
        sheet->render(TemplatesSheetState { c.templates, true });
        flushDeletes();
        sheet->render(TemplatesSheetState { c.templates, false });
        flushDeletes();

        // mapTo converts the sheet's corner into the navigator's coordinates, so the two
        // rectangles can be compared directly.
        const QRect shown(sheet->mapTo(&navigator, QPoint(0, 0)), sheet->size());
        EXPECT_TRUE(navigator.rect().contains(shown)) << shown.y() << "+" << shown.height();
        EXPECT_EQ(shown.bottom(), navigator.rect().bottom());
        // Half of 710 is 355, so at least 354 is required; the one pixel allows for rounding.
        EXPECT_GE(shown.height(), navigator.height() / 2 - 1);
        // The body is found by object name, which differs between the two cases. Checking it
        // separately matters because a sheet in the right place could still have its content
        // hidden or outside the view.
        QWidget *body = sheet->findChild<QWidget *>(
            c.templates.templates.isEmpty() ? QStringLiteral("templatesEmptyText") : QStringLiteral("templatesList"));
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isVisible());
        const QRect bodyShown(body->mapTo(&navigator, QPoint(0, 0)), body->size());
        EXPECT_TRUE(navigator.rect().contains(bodyShown));
        sheet->close();
        flushDeletes();
    }
}
