// Not a screen: its numbers are not checked.
constexpr unsigned kMask = 0xFF000000;
