// A module loaded with dlopen whose only thread-local variable lives in dynamic TLS: each thread
// that first touches it gets a 16-byte block from malloc, as the OpenGL driver's libraries do.
thread_local unsigned char block[16];

extern "C" __attribute__((visibility("default"))) void* vorna_dynamic_tls_block() { return block; }
