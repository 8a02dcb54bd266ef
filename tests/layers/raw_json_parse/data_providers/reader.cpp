// Reads an answer straight through the library: refused.
Json read(const QByteArray &body)
{
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}
// The reader is fine.
Json readChecked(const QByteArray &body)
{
    return json::parse(body);
}
