/*
 * Builds the caller insight view from its dependencies and arguments and pushes it under the
 * view's own route name; a null navigator gets a warning and no page.
 */
#include "shell/caller_insight_route.h"

#include "app/app_logs.h"
#include "ui/navigator/navigator.h"

namespace telvana
{

void openCallerInsightPage(Navigator *navigator, const InsideInfoDeps &deps, InsideInfoArgs args)
{
    if (!navigator) {
        log.w(QStringLiteral("openCallerInsightPage"), QStringLiteral("no navigator to push the page on"));
        return;
    }
    navigator->push(new InsideInfoView(deps, std::move(args)), InsideInfoView::routeName());
}

} // namespace telvana
