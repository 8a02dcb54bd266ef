/*
 * Holds a colour inside a style sheet beside two plain numbers.
 */
#include "chat/emoji_view.h"
#define EMOJI_COLUMNS 8
constexpr int kLimit = 0x7F;
const char *kSearch = "QLineEdit { background: #F0F0F0; }";
