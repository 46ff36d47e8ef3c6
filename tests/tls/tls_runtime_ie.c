/* A library that reads a thread-local variable of the C++ runtime in the
   initial-exec model: loading it asks the loader to put the runtime's block
   in the static area. */
extern __thread void *_ZSt15__once_callable __attribute__((tls_model("initial-exec")));

void **runtime_ie_addr(void) { return &_ZSt15__once_callable; }
