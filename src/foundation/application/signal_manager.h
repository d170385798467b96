// What feature modules see of the signals menu: they register one kind of
// signal per browse action (the action that opens the table window of those
// events) and report events by the row that caused them. The main window's
// signal manager implements it; a module reaches it through its host.
// User-interface thread only.
#pragma once

#include <cstdint>

// Kept by pointer only: the layers above define them.
namespace controls {
class TVyxBrowseAction;
}  // namespace controls
namespace table {
class TVyxRecord;
}  // namespace table

namespace foundation {

class TSignalItemSettings;

// Where AppendEvent puts a menu separator beside the new kind's item.
enum TSignalSeparator : uint8_t { spNone, spBefore, spAfter };

// The text of a kind's menu item: "<text>: active/total", "<text>: total" or
// the text alone.
enum TCaptionStyle : uint8_t { csBothActiveTotal, csTotalEventsOnly, csJustText };

class ISignalManager {
public:
  virtual ~ISignalManager() = default;

  // Registers the kind of Action; false, and nothing changes, when the
  // action's kind is listed already. SignalSettings (the profile's, or
  // nullptr) is borrowed and must outlive the kind.
  virtual bool AppendEvent(controls::TVyxBrowseAction* Action, TCaptionStyle Style,
                           TSignalItemSettings* SignalSettings, int Position, TSignalSeparator Separator,
                           bool AutoReset) = 0;
  virtual void DeleteEvent(controls::TVyxBrowseAction* Action) = 0;
  // Row nullptr counts as row 0. A row signals once until its kind is cleared;
  // a silent event raises the total only, and lights the kind at the next
  // reminder.
  virtual void SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) = 0;
  // The row is no longer waiting; with Forget it no longer counts either.
  virtual void RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Forget) = 0;
  virtual void ClearEvents(controls::TVyxBrowseAction* Action) = 0;
  // Clears every kind.
  virtual void ClearEvents() = 0;
};

}  // namespace foundation
