// The order-book window (TfrBrowseQuotes): a table window over an order book
// of one security that shows the quote lines of quote_lines.h instead of its
// source view, in the display mode its table name or its layout chooses. It
// binds to its security and that security's auction price, rebuilds on every
// change of its view, keeps its options in the window layout, offers the
// "Quotes" page (TfrSetupQuotes) in its properties dialog, colours each side,
// draws the side separators and the best-price arrows, and marks the natural
// buy or sell action in its context menu. The negotiated-deal and REPO quote
// books derive from it. User-interface thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "forms/base_form.h"
#include "forms/property_sheets.h"
#include "windows/auction_price.h"
#include "windows/base_browse.h"
#include "windows/quote_lines.h"

class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace marketdata {
class TZarelMessage;
}  // namespace marketdata

namespace windows {

class TfrBrowseQuotes;

// The "Quotes" page of an order book's properties dialog.
class TfrSetupQuotes : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrSetupQuotes(QWidget* Parent = nullptr);

  // 0 Classic, 1 Alternative, 2 Simple, -1 none checked; writing checks one.
  int DisplayModeIndex() const;
  void SetDisplayModeIndex(int Value);

  forms::IZarelPropertySheets* Sheets = nullptr;

  QGroupBox* Additional;
  QCheckBox* ShowBest;
  QCheckBox* ShowSellFirst;
  QCheckBox* AreaHilight;
  QCheckBox* KeepDepth;
  QGroupBox* DisplayMode;
  QRadioButton* ClassicMode;
  QRadioButton* AlternativeMode;
  QRadioButton* SimpleMode;
  QWidget* ModePanel;
  QWidget* PreviewPanel2;
  QLabel* lbPreviewPanel2;
  QLabel* ModePreview;

  void DisplayModeClick();
  void ShowSellFirstClick(QObject* Sender);
  // The picture of the chosen mode and options while the page shows.
  void UpdatePreview();

protected:
  virtual void SheetShown() { UpdatePreview(); }
  virtual void SheetHidden() {}
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
};
using TSetupQuotesFrameClass = std::unique_ptr<TfrSetupQuotes> (*)(QWidget* Owner);

// The preview picture of the "Quotes" page by name ("Quotes%d%d%d", any
// letter case); a null pixmap for a name that has none.
QPixmap QuotesPreviewPicture(const QString& Name);

class TfrBrowseQuotes : public TfrBaseBrowse, public TQuoteLines, public IQuoteBrowser {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseQuotes)

public:
  explicit TfrBrowseQuotes(QWidget* aOwner = nullptr);
  ~TfrBrowseQuotes() override;

  // ---- Operations of the order books ----
  void BindSecurity(bool Force) override;
  // "BuyOrders" for 'B', "SellOrders" for 'S', empty otherwise.
  virtual QString SideName(char16_t Side);
  virtual TSetupQuotesFrameClass GetPropertySheetClass();

  // IQuoteBrowser: a rebuild, or without Quotes the lines count as stale.
  void QuotesChanged() override;

  // ---- The table window's, overridden ----
  void SetViewID(int64_t Value) override;
  void Display() override;
  void RequestUpdate() override;
  void ViewChanged(table::TVyxView* Sender, table::PVyxEvent Event) override;
  void LoadOptions(const rtl::XmlNode& Node) override;
  void SaveOptions(const rtl::XmlNode& Node) override;
  bool DefaultActionCustomizable() override { return false; }
  table::TVyxRecord* GetCurrent() override;
  void SetupColumns(const QStringList* Fields, int FixedNo) override;
  void MakePropertySheets(forms::IZarelPropertySheets* Sheets) override;
  void InitPropertySheets() override;
  void SavePropertySheets() override;
  void DropPropertySheets() override;
  bool CanSwitchFromSheet(QWidget* Sheet) override;

  // ---- For descendants and their pages ----
  // Reloads the window's trading-system table: without aClass with aParams,
  // with aClass with new input parameters (then every open window of that
  // class and layout code whose visible parameters aParams holds follows).
  // A failure, or no connection, is shown and changes nothing.
  void ChangeQuotesInput(TBaseChildClass aClass, table::TVyxParams* aParams, const QString& aFieldName);
  // The context parameter Name takes the opened table's value of it, or goes.
  void SyncOpenedTableParam(const QString& Name, bool Visible, table::TVyxParamOptions Options);
  // The source line of a grid cell (-2: the Classic price cell of a row with
  // both sides; -1: none).
  int RecNoAt(const controls::TPoint& Cell);

  // ---- Components and state ----
  QMenu* DisplayModeMenu() const { return fDisplayMode; }
  QAction* ClassicModeItem() const { return fClassicMode; }
  QAction* AlteredModeItem() const { return fAlteredMode; }
  QAction* SimpleModeItem() const { return fSimpleMode; }
  QAction* OrderbookSetup() const { return fOrderbookSetup; }
  // The "Quotes" page while the properties dialog is open.
  TfrSetupQuotes* QuotesFrame() const { return fFrame; }
  marketdata::TZarelMessage* HbQuotesTable() const { return fHbQuotesTable; }
  char16_t InstrType() const { return fInstrType; }
  const std::vector<QAction*>& BuySellActions() const { return fBuySellActions; }

  bool AreaHilight = true;

  // ---- Handlers ----
  void BrowseModeClick(QAction* Item);
  void OrderbookSetupClick();
  void ContentMenuPopup();
  void GridColumnMoved();

protected:
  void ContextBound() override;
  void StartMode() override;
  void StopMode() override;
  void BindGrid() override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  // TQuoteLines' sources.
  table::TVyxView* QuoteSourceView() override { return SourceView(); }
  table::TVyxTable* QuoteSourceTable() override;
  table::TVyxParams* QuoteParams() override;
  const QStringList* QuoteHiddenFields() override;
  table::TVyxTable* QuoteSecurities() override;
  void KeepBestInView() override;

private:
  void GridFormatCell(controls::TDrunCanvas& Canvas, const controls::TPoint& Cell);
  void GridRenderCell(controls::TDrunCanvas& Canvas, controls::TRect& Rect, const controls::TPoint& Cell);
  void GridGetText(controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text);
  void SetViewIdFilter(int64_t Id);
  // A new opened-table reference: the view id filter and the security follow.
  void ViewIdChanged(int64_t Value);
  // Buy-side names, then the others, then sell-side names, each in order.
  QStringList GroupColumnsBySide(const QStringList& Names) const;

  QMenu* fDisplayMode;
  QActionGroup* fModeGroup;
  QAction* fClassicMode;
  QAction* fAlteredMode;
  QAction* fSimpleMode;
  QAction* fOrderbookSetup;
  marketdata::TZarelMessage* fHbQuotesTable = nullptr;
  char16_t fInstrType = 0;
  QPointer<TfrSetupQuotes> fFrame;
  std::unique_ptr<table::TParamsFilter> fViewIdFilter;
  std::vector<QAction*> fBuySellActions;
  std::unique_ptr<TAuctionPriceProvider> fProvider;
  bool fRegrouping = false;
};

}  // namespace windows
