#pragma once

#include "bloc/inside_info_qor/inside_info_qor_state.h"

#include <QList>

namespace telvana
{

// The parts of the visitor history card, in the order they are shown.
enum class InsideInfoQORPanel { noData, userInfo, callsInfo, currentPage, sessionInfo, topVisitedPages, allSessions };

// What a loaded card shows: the "no data" placeholder alone when the history
// is empty, else the panels its settings switch on (nothing when all are off).
inline QList<InsideInfoQORPanel> insideInfoQORPanels(const InsideInfoQORLoadedState &state)
{
    using P = InsideInfoQORPanel;
    if (state.insideInfo.isEmptyData())
        return { P::noData };
    QList<P> panels;
    if (state.vistrelSettings.enabledGeneralInfo)
        panels << P::userInfo << P::callsInfo << P::currentPage << P::sessionInfo;
    if (state.vistrelSettings.enabledTopPagesForPeriod)
        panels << P::topVisitedPages;
    if (state.vistrelSettings.enabledAllSessionsForPeriod)
        panels << P::allSessions;
    return panels;
}

} // namespace telvana
