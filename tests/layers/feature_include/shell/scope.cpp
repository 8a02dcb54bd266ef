#include "bloc/alpha/alpha_bloc.h" // the shell knows every feature
#include "bloc/beta/beta_bloc.h"
