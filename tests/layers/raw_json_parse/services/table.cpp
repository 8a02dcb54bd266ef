// A file read with the library's plain type: refused too.
void load(QFile &file)
{
    const auto table = nlohmann::json::parse(file.readAll().toStdString());
}
