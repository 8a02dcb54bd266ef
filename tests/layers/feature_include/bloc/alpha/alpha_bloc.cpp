#include "bloc/alpha/alpha_state.h" // its own folder
#include "bloc/bloc.h" // the state-object base
