/* The same variable of the C++ runtime, reached through the loader's table. */
extern __thread void *_ZSt15__once_callable;

void **runtime_gd_addr(void) { return &_ZSt15__once_callable; }
