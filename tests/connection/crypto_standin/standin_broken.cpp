// Linked into the auxiliary library that must fail to load: it needs a
// component nobody provides, so the loader refuses the library.
extern "C" void vcert_standin_missing_component();

extern "C" __attribute__((visibility("default"))) void vcert_standin_needs_component() { vcert_standin_missing_component(); }
