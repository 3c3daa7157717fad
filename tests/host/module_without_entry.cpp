// A shared library that is not the application module: no entry point.
extern "C" __attribute__((visibility("default"))) int lumora_not_the_module() { return 1; }
