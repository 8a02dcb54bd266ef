#include "ui/painting/app_colors.h" // data that knows the UI kit
