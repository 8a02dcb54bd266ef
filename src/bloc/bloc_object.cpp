#include "bloc/bloc_object.h"
