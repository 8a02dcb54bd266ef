/*
 * Converts a page-view record to and from JSON, with every key required.
 */
#include "models/page_view.h"

namespace telvana
{

using namespace json;

PageView PageView::fromJson(const Json &j)
{
    requireObject(j, "page view");
    // The values must follow the field order of the struct: swapping two integers would still
    // compile.
    return { reqInt(j, "count"), reqInt(j, "lastIner"), reqString(j, "path"), reqInt(j, "time"),
        reqString(j, "title") };
}

Json PageView::toJson() const
{
    Json j = Json::object();
    j["count"] = count;
    j["lastIner"] = lastIner;
    j["path"] = str(path);
    j["time"] = time;
    j["title"] = str(title);
    return j;
}

} // namespace telvana
