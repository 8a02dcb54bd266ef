#pragma once

#include "bloc/inside_info/inside_info_view.h"

namespace telvana
{

class Navigator;

// Pushes the caller insight page on `navigator`; the one way every screen opens it.
void openCallerInsightPage(Navigator *navigator, const InsideInfoDeps &deps, InsideInfoArgs args);

} // namespace telvana
