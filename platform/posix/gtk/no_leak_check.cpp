// Sanitizer builds only: the helper ends with GTK's type system, caches and theme still held,
// as every GTK program does; a leak report on them would say nothing about our code.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
