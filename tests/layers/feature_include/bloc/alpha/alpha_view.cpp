#include "bloc/beta/beta_state.h" // a feature that knows another one
