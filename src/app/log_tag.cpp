#include "app/log_tag.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace telvana {

QString LogTag::typeNameOf(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    const int templateStart = name.indexOf(QLatin1Char('<'));
    const int lastScope = name.lastIndexOf(QStringLiteral("::"), templateStart < 0 ? -1 : templateStart);
    if (lastScope >= 0)
        name = name.mid(lastScope + 2);
    return name;
}

} // namespace telvana
