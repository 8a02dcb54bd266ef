/*
 * Turns a runtime type into a short class name, demangling it on first use and then answering from
 * a process-wide table behind a mutex.
 */
#include "app/log_tag.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace telvana
{

namespace
{
QString demangledName(const std::type_info &type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    const int templateStart = name.indexOf(QLatin1Char('<'));
    // The search ends at the first "<", so scopes inside template arguments don't count:
    // "a::Box<b::Item>" gives "Box<b::Item>".
    const int lastScope = name.lastIndexOf(QStringLiteral("::"), templateStart < 0 ? -1 : templateStart);
    if (lastScope >= 0)
        name = name.mid(lastScope + 2);
    return name;
}
} // namespace

QString LogTag::typeNameOf(const std::type_info &type)
{
    static std::mutex mutex;
    static std::unordered_map<std::type_index, QString> names;
    std::lock_guard lock(mutex);
    auto it = names.find(type);
    if (it == names.end())
        it = names.emplace(type, demangledName(type)).first;
    return it->second;
}

} // namespace telvana
