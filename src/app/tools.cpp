/*
 * Reports full-screen use as unimplemented: the exception is kept in the task and rethrown to
 * whoever awaits it.
 */
#include "app/tools.h"

namespace telvana
{

QCoro::Task<> Tools::requestUseFullScreen()
{
    throw UnimplementedError("requestUseFullScreen() has not been implemented.");
    co_return;
}

} // namespace telvana
