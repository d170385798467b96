// What the alerts module's tests stand in for: the signals menu, which notes
// the kinds registered and the events signalled and removed; the main window
// as the module's host with that menu; and the alert viewer.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "foundation/application/signal_manager.h"
#include "foundation/module_host_double.h"
#include "windows/alerts.h"

namespace windows {

// Notes the module's calls in public lists, in call order, for a test to compare afterwards. The
// host hands out the signals recorder, while the viewer separately keeps the rows it is told to
// show. A removal is added to its own list and leaves the signals already noted in place, so
// counts only grow.
class SignalsDouble : public foundation::ISignalManager {
public:
  struct Signal {
    // Not owned: read through it only while the record is still alive.
    table::TVyxRecord* Row;
    bool Silent;
  };
  bool AppendEvent(controls::TVyxBrowseAction* Action, foundation::TCaptionStyle Style,
                   foundation::TSignalItemSettings*, int Position, foundation::TSignalSeparator Separator,
                   bool AutoReset) override {
    Kinds.push_back(Action);
    // These settings hold the latest registration only, whereas Kinds gathers them all.
    AppendedStyle = Style;
    AppendedPosition = Position;
    AppendedSeparator = Separator;
    AppendedAutoReset = AutoReset;
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction* Action) override { Deleted.push_back(Action); }
  void SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) override {
    // Grows in step with Signals, so the same index in both describes one call.
    SignalledKinds.push_back(Action);
    Signals.push_back({Row, Silent});
  }
  void RemoveEvent(controls::TVyxBrowseAction*, table::TVyxRecord* Row, bool Forget) override {
    Removed.push_back(Row);
    // A false Forget fails the test without stopping it, the row being already noted.
    EXPECT_TRUE(Forget);
  }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}

  std::vector<controls::TVyxBrowseAction*> Kinds, Deleted, SignalledKinds;
  std::vector<Signal> Signals;
  std::vector<table::TVyxRecord*> Removed;
  foundation::TCaptionStyle AppendedStyle = foundation::csJustText;
  int AppendedPosition = -1;
  foundation::TSignalSeparator AppendedSeparator = foundation::spAfter;
  bool AppendedAutoReset = false;
};

class AlertsHost : public ModuleHostDouble {
public:
  foundation::ISignalManager* SignalManager() override { return &fSignals; }
  // Held by value, so the pointer handed out is good only while this host lives.
  SignalsDouble fSignals;
};

class ViewerDouble : public IAlertViewer {
public:
  void Display(table::TVyxRecord* LogRow, bool Show) override {
    Shown.push_back(LogRow);
    EXPECT_TRUE(Show);
  }
  std::vector<table::TVyxRecord*> Shown;
};

}  // namespace windows
