// The Execute handlers of the main window's command catalogue and the
// algorithms behind them: data sets, locating a security, check marks, the
// trades chart rule, the transaction log's details, messages, the firm
// filter, the reminder schedule, order validation, order packets from a
// selection, time events, table refresh, order information, the status-bar
// clock, preferences, the about box and table export.
//
// BindMainCommands binds them by catalogue name (the actions' objectName) in
// one place; an action the catalogue does not hold is skipped, so the
// binding follows the catalogue as it grows. The handlers are public so that
// a test calls them as the toolkit would. User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "controls/grid/grid_types.h"
#include "rtl/ref.h"
#include "shell/selection_packets.h"
#include "shell/table_export.h"

class QAction;
class QMenu;

namespace table {
class IVyxBrowser;
class IVyxContext;
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace connection {
class TZarelJob;
}

namespace controls {
class TDrunCanvas;
class TMDIFrame;
class TZarelGridStyles;
}

namespace windows {
class TfrBaseBrowse;
}

namespace shell {

class TfmBaseMain;

// The table windows of the catalogue whose cells the main window colours.
enum class TGridRule : uint8_t { TransLog, Secs, BCMessages, FoundSecurities, TradeTime, Schedule };

// The catalogue names BindMainCommands serves, in the order it binds them.
QStringList MainCommandNames();

class TMainCommands : public QObject, public IPacketSelectionHost, public ITableExportHost {
  Q_OBJECT

public:
  // Owned by Window as its child.
  explicit TMainCommands(TfmBaseMain& Window);
  ~TMainCommands() override;

  // Binds every catalogue action it serves: a context action gets its
  // OnExecute or OnPrepare, a plain action its triggered signal.
  void Bind();

  // ---- Data sets ----
  void UseValueSetsExecute();
  void ExcludeSecsFromValueSetExecute();
  void IncludeSecsInValueSetExecute();

  // ---- Securities ----
  void SecsExecute(const rtl::Ref<table::IVyxContext>& Context);
  void FoundSecuritiesPrepare(const rtl::Ref<table::IVyxContext>& Context);

  // ---- Check marks ("&Mark With") ----
  // Rebuilds Menu from the local table "ENUM_CHECKMARK".
  void CheckMarkPopup(QMenu* Menu);
  // Marks the selected (else the current) rows of the active table window
  // with "A" + Tag, or clears the mark for a negative tag.
  void CheckMarkClick(int Tag);

  // ---- Trades chart ----
  void AggTradesChartPrepare(const rtl::Ref<table::IVyxContext>& Context);
  bool AggTradesChartEnabled();

  // ---- Transaction log and messages ----
  void ViewTransParamsExecute();
  void BCMessagesExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void SendMsgPrepare(const rtl::Ref<table::IVyxContext>& Context);
  void MessageViewExecute();

  // ---- Preferences and about ----
  void PreferencesExecute();
  void HelpAboutExecute();

  // ---- Firm filter ----
  // The states of FirmFilterList and FilterByFirm and the caption of FilterByFirm.
  void FilterByFirmUpdate();
  void FilterByFirmExecute();
  void FirmApplyClick();
  void FirmFilterListExecute();

  // ---- Reminder schedule ----
  void ScheduleAppendExecute();
  void ScheduleModifyExecute();
  void ScheduleRemoveExecute();

  // ---- Order validation ----
  void ValidationSetupExecute(const rtl::Ref<table::IVyxContext>& Context);
  // Deletes the validation window's rows (only the selected ones), last to first.
  void DeleteValidationRows(bool SelectedOnly);

  // ---- Order packets ----
  // Accept mode for AcceptPacket, save mode for SaveToPacket.
  void MakeAPacket(bool AcceptMode);

  // ---- Time events ----
  void AdminTimeSetPrepare(const rtl::Ref<table::IVyxContext>& Context);
  // AdminTimeEdit, AdminTimeReset and AdminTimeConfirm: the event time of the parameters.
  void AdminTimeEventPrepare(const rtl::Ref<table::IVyxContext>& Context);
  void AdminTimeEditExecuted(connection::TZarelJob* Job);
  void AdminTimeResetExecute(const rtl::Ref<table::IVyxContext>& Context);
  void AdminTimeChangeTimeExecute(const rtl::Ref<table::IVyxContext>& Context);

  // ---- Refresh, order information ----
  bool RefreshTableEnabled();
  void RefreshTableExecute();
  void OneOrderInfoExecute(const rtl::Ref<table::IVyxContext>& Context);

  // ---- Status bar ----
  void SysTimeDblClick();
  void SecondaryStateDblClick();

  // ---- Export and copy ----
  void ExportToFileExecute();
  void CopyExecute(int Kind);

  // ---- Grid formatters ----
  // Gives a cell of Row (Column: the cell's field, may be none) the colour
  // items and font its window's rule asks for, unless the cell shows the
  // selection, whose colours stay.
  void FormatCell(TGridRule Rule, controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas,
                  table::TVyxRecord* Row, table::TVyxColumn* Column, controls::TZarelDrawStates States);
  // The text of a cell where the rule shows another than the field's.
  void CellText(TGridRule Rule, table::TVyxColumn* Column, table::TVyxRecord* Row, QString& Text);

  // ---- IPacketSelectionHost ----
  void EnumOrderTypes(QStringList& List, table::TVyxRecord* Row) override;
  bool RowHandledByModule(const QString& Command, table::TVyxRecord* Row) override;
  bool HasOrderMethod(table::TVyxRecord* Row, uint32_t Methods) override;
  int ShowMessage(const QString& Message, const QString& Details, forms::TMsgDlgTypeEx Kind,
                  const QList<int>& Buttons) override;

  // ---- ITableExportHost ----
  bool ExecuteExportDialog(const QStringList& Filters, QString& FileName, int& FilterIndex) override;
  void ShowExportMessage(const QString& Text) override;
  table::IProgressIndicator* ExportIndicator() override;
  // The save dialog of the export; a test answers it here. Unset: the file dialog.
  std::function<bool(const QStringList& Filters, QString& FileName, int& FilterIndex)> OnExportDialog;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // The active table window, and it as the program's table window.
  table::IVyxBrowser* Browser();
  windows::TfrBaseBrowse* BrowseWindow();
  // The active table window shows Table (ASCII case ignored).
  bool BrowserShows(const char* Table);
  table::TVyxTable* StoreTable(const char* Name);
  // The selected rows of the active window, else its current row.
  std::vector<table::TVyxRecord*> SelectedOrCurrent();
  QAction* Action(const char* Name);
  controls::TMDIFrame* ActiveFrame();
  // The signal event of the schedule's row goes, with its highlight.
  void ForgetScheduleSignal(table::TVyxRecord* Row);

  TfmBaseMain& fWindow;
  QPointer<QMenu> fMarkMenu;
};

// Made once by the main window's creation: the commands, bound.
TMainCommands* BindMainCommands(TfmBaseMain& Window);

}  // namespace shell
