#include "shell/scope.h" // a screen that reaches into the composition
