#include "bloc/login/login_state.h" // a record that knows a state object
