/* Another library naming the same variable in the general-dynamic model: it
   reaches it through the loader's table of the thread's blocks. */
extern __thread int shared_v;

int *gd_addr(void) { return &shared_v; }
