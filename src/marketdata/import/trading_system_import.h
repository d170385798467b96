// The text importer for tables of the trading system: it identifies the
// security of each row in the session's interface description, checks its
// market, fills the market id column, and reads the row's prices with the
// security's decimals. Its questions, errors and the closing summary go to the
// dialogs its caller hands over (the task dialogs of the window that imports).
// User-interface thread only; the dialogs are modal and run inside the import.
#pragma once

#include <QString>

#include "marketdata/description/fields.h"
#include "marketdata/import/text_import.h"
#include "table_actions/market_type.h"

namespace marketdata {

class TZarelIface;

// The window that owns the import's dialogs: error and information task
// dialogs with a title and a text.
class IImportDialogs {
public:
  // An error question with the buttons Yes and No, No the default, and the
  // don't-ask-again check box: true for Yes; DontAskAgain gets the box.
  virtual bool AskContinue(const QString& Title, const QString& Text, bool& DontAskAgain) = 0;
  // An error with one Close button.
  virtual void ShowError(const QString& Title, const QString& Text) = 0;
  // Information with one Close button.
  virtual void ShowInformation(const QString& Title, const QString& Text) = 0;

protected:
  virtual ~IImportDialogs() = default;
};

// The market code of a market type: empty for mktAnything and mktNone, "GKO",
// "DEPZ", and "???" for every other type.
QString ImportMarketCode(table::TVyxMarketType Market);

class TVyxIvraImporter : public TVyxTextImporter {
public:
  // AMarket may be nullptr (no security check); both borrowed.
  TVyxIvraImporter(table::TVyxTable* ATable, TZarelIface* AMarket, table::IProgressIndicator* Progress);

  using TVyxTextImporter::LoadFromFile;
  // APopupParent (borrowed, may be nullptr: nothing is asked or shown) owns
  // the dialogs; the summary follows an import whose header was bound, unless
  // the mode is imSilent.
  TVyxImportResult LoadFromFile(IImportDialogs* APopupParent, const QString& aFileName, const QString& aPrompt,
                                table::TVyxMarketType aMarketType, TVyxImportMode aImportMode,
                                TVyxImportOptions aOptions, const rtl::Ref<IVyxTextImporter>& aLoader);

protected:
  void Import(TVyxImportOptions aOptions) override;
  void BeginImport(table::TVyxRecord* Row) override;
  void CheckRow(table::TVyxRecord* Row, table::TVyxColumn* Column) override;
  void RowImported(table::TVyxRecord* Row) override;
  TImportAnswer ConfirmContinue(const QString& Message) override;
  void ShowError(const QString& Message) override;

private:
  TZarelIface* fMarket;
  table::TVyxColumn* fMarketColumn = nullptr;
  table::TVyxMarketType fMarketType = table::mktAnything;
  TZarelFieldFlags fFlags;
  IImportDialogs* fPopupParent = nullptr;
};

}  // namespace marketdata
