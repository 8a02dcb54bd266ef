// The CRM card's drawing: the data chosen between the look-up and the call's,
// its lines and link buttons, links through the one URL opener, the alert
// shown once per failure, and an empty number showing nothing.
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/url_opener.h"

#include <QLabel>
#include <QStackedLayout>
#include <QUrl>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// A record with a name only: its links stay empty, so a test adds just the ones it wants to see as
// buttons.
CRMCallData person(const QString &first, const QString &last)
{
    CRMCallData d;
    d.firstName = first;
    d.lastName = last;
    d.crmDataIsPresent = true;
    return d;
}

// Stands in for the state object: it keeps what the view sends and answers nothing. The sink
// captures `this`, so a Recorder must be declared before the view that uses it and so outlive it.
struct Recorder {
    QList<InsideInfoCRMEvent> events;
    InsideInfoCRMView::EventSink sink()
    {
        return [this](const InsideInfoCRMEvent &e) { events.append(e); };
    }
    int errorsShown() const
    {
        int n = 0;
        for (const auto &e : events)
            n += std::holds_alternative<InsideInfoCRMShowErrorMessageEvent>(e) ? 1 : 0;
        return n;
    }
};

QStringList buttonNames(const QWidget &view)
{
    QStringList names;
    for (const auto *b : view.findChildren<SecondaryButton *>())
        if (b->isVisibleTo(&view))
            names << b->objectName();
    return names;
}

} // namespace

TEST(InsideInfoCRMView, LookChoosesTheDataAndItsLines)
{
    CRMCallData withLinks = person(QStringLiteral("Olena"), QStringLiteral("Shevchenko"));
    withLinks.lead = QStringLiteral("https://crm.example/leads/501");
    withLinks.contact = QStringLiteral("https://crm.example/contacts/1");
    CRMCallData nothing; // the look-up knew nothing and has no id
    const CRMCallData callsData = person(QStringLiteral("Maria"), QStringLiteral("Kowalska"));
    const QString number = QStringLiteral("380501112233");

    struct Case {
        const char *name;
        InsideInfoCRMLoadedState state;
        std::optional<CRMCallData> callData;
        QString title;
        bool numberLine;
        QStringList links;
    };
    // The call's data is used only when the look-up knew nothing and the state was not pushed. The
    // last two cases differ just in the pushed flag: with false the title is "Maria Kowalska",
    // with true it is the formatted number, although the same call data is passed in.
    const Case cases[] = {
        { "looked-up person", { number, withLinks, false }, std::nullopt, QStringLiteral("Olena Shevchenko"), true,
            { QStringLiteral("Lead"), QStringLiteral("Contact") } },
        { "nothing known, no call data", { number, nothing, false }, std::nullopt,
            TransformerHelper::prettyDirectionTransformer(number), false, {} },
        { "nothing known, the call's data shown", { number, nothing, false }, callsData,
            QStringLiteral("Maria Kowalska"), false, {} },
        { "pushed data wins over the call's", { number, nothing, true }, callsData,
            TransformerHelper::prettyDirectionTransformer(number), false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const InsideInfoCRMLook look = insideInfoCRMLook(c.state, c.callData);
        EXPECT_EQ(look.title, c.title);
        // Only the presence of the number line is compared: it is there under a looked-up name,
        // and absent when the title is already the number or comes from the call's data.
        EXPECT_EQ(!look.numberLine.isEmpty(), c.numberLine);
        QStringList keys;
        for (const auto &[key, address] : look.links)
            keys << key;
        // Links without an address are left out: the first case sets lead and contact but no deal,
        // so the keys are "Lead" and "Contact", in that order.
        EXPECT_EQ(keys, c.links);
    }
}

TEST(InsideInfoCRMView, LinkButtonsOpenThroughTheUrlOpener)
{
    QList<QUrl> opened;
    // The opener is shared by the whole process, so replacing it keeps the click from starting a
    // browser and records the address instead.
    UrlOpener::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    Recorder r;
    InsideInfoCRMView view(r.sink(), QStringLiteral("380501112233"));
    view.resize(600, 300);
    CRMCallData data = person(QStringLiteral("Olena"), QStringLiteral("Shevchenko"));
    data.lead = QStringLiteral("https://crm.example/leads/501");
    data.deal = QStringLiteral("https://crm.example/deals/7301");
    view.render(InsideInfoCRMLoadedState { QStringLiteral("380501112233"), data, false });
    EXPECT_EQ(buttonNames(view), (QStringList { QStringLiteral("lead"), QStringLiteral("deal") }));
    view.findChild<SecondaryButton *>(QStringLiteral("deal"))->click();
    // Reset before the first ASSERT, which would return from the test early and leave the opener
    // holding a reference to the local list.
    UrlOpener::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://crm.example/deals/7301")));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Olena Shevchenko"));
}

TEST(InsideInfoCRMView, AlertIsAcknowledgedOncePerFailure)
{
    Recorder r;
    InsideInfoCRMView view(r.sink(), QStringLiteral("380501112233"));
    view.render(InsideInfoCRMErrorState { QStringLiteral("CRM unavailable"), true });
    view.render(InsideInfoCRMErrorState { QStringLiteral("CRM unavailable"), true }); // drawn again: no second alert
    EXPECT_EQ(r.errorsShown(), 1);
    // A state with the flag off ends the failure and arms the alert again. That is why the next
    // render counts as new, although its message is the same: the total goes from 1 to 2.
    view.render(InsideInfoCRMErrorState { QStringLiteral("CRM unavailable"), false });
    view.render(InsideInfoCRMErrorState { QStringLiteral("CRM unavailable"), true }); // a new failure
    EXPECT_EQ(r.errorsShown(), 2);
    // The retry button asks for the number again.
    view.findChild<PrimaryButton *>(QStringLiteral("retry"))->click();
    // The last event is the one from the click, since the alerts were recorded before it.
    ASSERT_TRUE(std::holds_alternative<InsideInfoCRMRequestEvent>(r.events.back()));
    EXPECT_EQ(std::get<InsideInfoCRMRequestEvent>(r.events.back()).number, QStringLiteral("380501112233"));
}

TEST(InsideInfoCRMView, EmptyNumberShowsNothingAndAsksNothing)
{
    Recorder r;
    InsideInfoCRMView view(r.sink(), QString());
    // The state carries a full record for a real number, so an empty card here can only come from
    // the view's own empty number.
    view.render(InsideInfoCRMLoadedState {
        QStringLiteral("380501112233"), person(QStringLiteral("A"), QStringLiteral("B")), false });
    EXPECT_TRUE(r.events.isEmpty());
    auto *stack = view.findChild<QStackedLayout *>();
    ASSERT_NE(stack, nullptr);
    // The page on top of the stack must have no child widgets at all, not merely hidden ones.
    EXPECT_TRUE(stack->currentWidget()->findChildren<QWidget *>().isEmpty());
}
