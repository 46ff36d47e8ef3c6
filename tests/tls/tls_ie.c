/* A library whose variable lives in the static thread-local area: it reads
   it in the initial-exec model, so the loader places its block there for
   every thread, even when loaded at run time. */
__attribute__((tls_model("initial-exec"))) __thread int shared_v = 7;

int *ie_addr(void) { return &shared_v; }
