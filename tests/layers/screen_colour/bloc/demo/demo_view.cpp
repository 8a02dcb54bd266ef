// A screen with colour literals of every form the check knows.
#include "bloc/demo/demo_view.h"

constexpr QRgb kBand = 0x2E000000;
const char *kSheet = "QLabel { color: #4BAE50; background: #fff; }";
