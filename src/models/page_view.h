#pragma once

#include "models/json_read.h"

namespace telvana
{

// One of a visitor's most viewed pages.
struct PageView {
    qint64 count = 0; // views
    qint64 lastIner = 0;
    QString path;
    qint64 time = 0;
    QString title;

    static PageView fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const PageView &) const = default;
};

} // namespace telvana
