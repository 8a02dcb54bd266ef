#pragma once

#include <QString>

namespace telvana
{

// Human-readable byte sizes (1 KB = 1024 B).
class SizeHelper
{
public:
    // "1023 B", "1.00 KB", "1.00 MB", "1.5 GB".
    static QString readableSize(qint64 bytes);
    // The same units with whole KB and MB: "2 KB", "15 MB", "1.5 GB".
    static QString readableCacheSize(qint64 bytes);
};

} // namespace telvana
