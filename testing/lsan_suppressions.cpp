// Leak checking in the sanitizer build: ncurses keeps some allocations until
// the process ends, by design. Every test binary links this.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libncursesw\n"
         "leak:libtinfo\n"
         "leak:_nc_\n";
}
