// The order book of one security (TfrBrowseOrderbook): the quotes window of
// orderbook_window.h with the depth of the book as an input parameter of its
// trading-system table (DEPTH and FORCEFLAG, both or neither), the security
// information panels above and below the book kept in its layout
// ("SecInfos"), and the filling of an order's parameters from the chosen
// line, optionally with the total quantity up to its price. Its properties
// page (TfrSetupOrderbook) adds the depth and the panels to the "Quotes"
// page. User-interface thread only.
#pragma once

#include <functional>

#include "windows/orderbook_window.h"

class QComboBox;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace windows {

class TfrSecInfo;

class TfrSetupOrderbook : public TfrSetupQuotes {
  Q_OBJECT

public:
  explicit TfrSetupOrderbook(QWidget* Parent = nullptr);

  QGroupBox* Depth;
  QRadioButton* DefaultDepth;
  QRadioButton* Specify;
  controls::TZarelNumberEdit* DepthValue;
  QGroupBox* SecInfo;
  QCheckBox* PriceInfo;
  QCheckBox* DepthInfo;
  QComboBox* PriceIndex;
  QComboBox* DepthIndex;

  void DefaultDepthClick();
  // While typing: a number is kept within 1 .. 20.
  void DepthValueChange();
  void PriceInfoClick();

private:
  void Modified();
};

class TfrBrowseOrderbook : public TfrBrowseQuotes {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseOrderbook)

public:
  explicit TfrBrowseOrderbook(QWidget* aOwner = nullptr);

  TfrSecInfo* frmDepthInfo;
  TfrSecInfo* frmPriceInfo;
  // Told of a change of the grid's font; empty unless a subclass sets it.
  std::function<void(QObject* Sender)> fGridFontOnChange;

  // Binding a new source takes the opened table's DEPTH into the window parameters.
  void SetViewID(int64_t Value) override;
  void IsLocalParam(table::TVyxParam* Param, bool& Keep) override;
  void LoadOptions(const rtl::XmlNode& Node) override;
  void SaveOptions(const rtl::XmlNode& Node) override;
  // DEPTH as an integer; -1 when missing or not a number.
  int Depth() override;
  // Reopens the book with the new depth (below 0: the system's default) and
  // brings the other windows of this book along; no connection is an error
  // shown to the user, and nothing changes.
  void SetDepth(int Value);
  void BindSecurity(bool Force) override;
  TSetupQuotesFrameClass GetPropertySheetClass() override;
  virtual void DoQuoteEvent(QObject* Sender);
  // DEPTH among the window parameters: the caption shows them in braces.
  bool HasQueryParams();
  bool HasOwnFilter() override { return HasQueryParams(); }
  void FillParams(table::TVyxParams* Target) override;
  void InitPropertySheets() override;
  void SavePropertySheets() override;

  // The book's trading-system table has a DEPTH input.
  virtual bool TakesDepth();
  TfrSetupOrderbook* OrderbookFrame() const;

protected:
  // The connection state of the principal client, as the page shows it.
  virtual bool Connected();

private:
  void FillPanelControls(TfrSecInfo* Panel, QCheckBox* Box, QComboBox* Index);
  void TakePanelControls(TfrSecInfo* Panel, QCheckBox* Box, QComboBox* Index);
  // The total of the active orders of Side at Price or beyond.
  void BestSum(table::TVyxParams* Target, table::TVyxRecord* Current);
};

}  // namespace windows
