// A shared object without the registration entry point.
extern "C" void PluginsSetup(void*) {}
