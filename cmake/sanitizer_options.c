/* Linked into every program of a sanitizer build.
 *
 * intercept_tls_get_addr=0: the runtime's __tls_get_addr hook takes a dynamic TLS block that
 * starts 16 bytes past a page for one with the header old glibc put in front of it, and reads
 * the allocator's own chunk header as that block's address and length. The leak check at exit
 * then scans that made-up range and dies ("Tracer caught signal 11"). A library the OpenGL
 * driver loads makes a small block of this kind in the thread that draws; where it lands hangs
 * on everything allocated before it, so a run died now and then. Without the hook a
 * pointer held in such a block still counts as reachable: the block is an ordinary heap chunk. */
const char *__asan_default_options(void);

const char *__asan_default_options(void) {
  return "intercept_tls_get_addr=0";
}
