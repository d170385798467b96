// The base of the information panels (TfrBaseBrowseInfo): a plain frame that
// shows one row of the principal session's securities table and follows its
// changes. It observes that table only while it has a row and is visible, so
// that hidden panels cost nothing on a refresh; the same row set twice
// registers once, and destruction unregisters. The security information
// panel of the order book (sec_info.h) derives from it.
// User-interface thread only; the notifications come on that thread after a
// refresh packet has been applied.
#pragma once

#include "forms/base_form.h"
#include "marketdata/description/message.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"

namespace windows {

class TfrBaseBrowseInfo : public forms::TfrBase, public marketdata::IMessageObserver {
  Q_OBJECT

public:
  explicit TfrBaseBrowseInfo(QWidget* AOwner = nullptr);
  // Clears the row first, which ends the observing.
  ~TfrBaseBrowseInfo() override;

  // The frame is owned by its Qt parent; the table holds only a borrowed reference.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  table::TVyxRecord* Security() const { return fSecurity; }
  // A different row refreshes the panel; the same row does nothing.
  void SetSecurity(table::TVyxRecord* Value);
  bool WatchingSecurity() const { return fWatchingSecurity; }

  // Observes the securities table while a row is set and the frame is
  // visible (its own flag, as a hidden parent does not hide a panel's choice).
  virtual void UpdateInfo();
  // A row of the table changed; empty here.
  virtual void SecurityNotify(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row,
                              marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment) {}
  virtual void SettingsChanged() {}

  // ---- marketdata::IMessageObserver ----
  void Updated(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
               marketdata::TUpdateMoment Moment, uint32_t ChangedFields) override;
  void RefreshRequired(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required) override;

protected:
  // The securities table of the principal session's interface description,
  // taken on first need and kept; nullptr while there is none.
  virtual marketdata::TZarelMessage* SecTable();
  // The lot size of Row from the principal session's securities accessor; 1
  // without a row or a session.
  virtual table::TFixed SecurityLotSize(table::TVyxRecord* Row);
  // The panel's own visibility flag, whatever its parents show.
  bool PanelVisible() const { return !isHidden(); }

  bool event(QEvent* Event) override;

private:
  void StopWatching();

  table::TVyxRecord* fSecurity = nullptr;
  marketdata::TZarelMessage* fSecTable = nullptr;
  // The table the panel registered with, which it leaves again.
  marketdata::TZarelMessage* fWatchedTable = nullptr;
  bool fWatchingSecurity = false;
};

}  // namespace windows
