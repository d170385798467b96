// The trading system's functions as the program registers them for
// calculated columns and filters: once a process. Every test that calls them
// by name shares this one registration and points its facade where it needs,
// so the tests give the same results in one process as each alone.
#pragma once

#include "fake_facade.h"

namespace marketdata {
class TZynLibrary;
}  // namespace marketdata

namespace mdtest {

struct RegisteredLibrary {
  FakeFacade& Facade;
  marketdata::TZynLibrary& Library;
};

// Registers the library over its own facade on first use.
RegisteredLibrary TheRegisteredLibrary();

}  // namespace mdtest
