// The reader itself may call the library.
Json parse(const std::string &text)
{
    return Json::parse(text);
}
