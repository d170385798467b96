// The "Properties" dialog of every table window (TdlgBrowseSetup): on top of
// the data window's dialog, the grid's drawing options with a live preview
// table, the "Columns" page that chooses, orders and fixes the shown columns,
// and the "Context Menu" page that chooses the double-click action. The page
// and the style item last shown are remembered for all its dialogs.
// User-interface thread only.
#pragma once

#include "windows/display_setup.h"

namespace windows {

class TfrBaseBrowse;

class TdlgBrowseSetup : public TdlgDisplaySetup {
  Q_OBJECT

public:
  TdlgBrowseSetup();
  ~TdlgBrowseSetup() override;

  TfrBaseBrowse* Browser() const { return fBrowser; }

  QString RememberedPageName() override;
  void SetRememberedPageName(const QString& Value) override;
  int RememberedStyleIndex() override;
  void SetRememberedStyleIndex(int Value) override;
  // The base's, then the table window; the caption names the window's context.
  void SetDisplay(TfrBaseDisplay* Window) override;
  void LoadPages() override;
  void ApplyPages() override;

protected:
  void FormShow() override;

private:
  TfrBaseBrowse* fBrowser = nullptr;
};

}  // namespace windows
