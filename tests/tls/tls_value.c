/* One of many libraries with a thread-local block of their own, each
   compiled with its own initial value. */
static __thread int tls_value = TLS_VALUE;

int *value_addr(void) { return &tls_value; }
