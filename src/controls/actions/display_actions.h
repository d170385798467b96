// The kinds of table actions the catalogues hold: the browse action (opens a
// table window over a table of a store, with its fields, order, options,
// context-menu group and cell hooks), the chart and web-view actions, and the
// execute action (runs a transaction in the window kinds it names).
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>
#include <span>

#include "controls/actions/browse_styler.h"
#include "controls/actions/context_action.h"
#include "table/table_fwd.h"

namespace controls {

class TVyxBrowseAction : public TVyxStyledAction {
  Q_OBJECT

public:
  explicit TVyxBrowseAction(QObject* Owner = nullptr);
  ~TVyxBrowseAction() override;

  // The group offered in the window's context menu; not owned, forgotten when it goes.
  table::TVyxActionGroup* Actions() const;
  void SetActions(table::TVyxActionGroup* Value);
  const QStringList& Fields() const { return fFields; }
  void SetFields(const QStringList& Value);
  const QStringList& HiddenFields() const { return fHiddenFields; }
  void SetHiddenFields(const QStringList& Value);
  table::TVyxBrowseOptions Options() const { return fOptions; }
  void SetOptions(table::TVyxBrowseOptions Value) { fOptions = Value; }
  // The texts below signal a change only when they differ (case-sensitive).
  const QString& Order() const { return fOrder; }
  void SetOrder(const QString& Value);
  const QString& Store() const { return fStore; }
  void SetStore(const QString& Value);
  const QString& Table() const { return fTable; }
  void SetTable(const QString& Value);
  // Empty: Table.
  const QString& TableToLoad() const { return fTableToLoad; }
  void SetTableToLoad(const QString& Value);

  rtl::Ref<table::IVyxContext> CreateContext() override;
  std::unique_ptr<foundation::TZarelCustomStyler> CreateStyler() override;
  void AssignTo(table::TContainedAction* Dest) const override;

  TVyxFormatEvent OnFormat;
  TVyxRenderEvent OnRender;
  TVyxGridTextEvent OnGetText;
  TVyxGridSizeEvent OnOptimize;

private:
  void SetText(QString& Field, const QString& Value);

  QPointer<table::TVyxActionGroup> fActions;
  QStringList fFields;
  QStringList fHiddenFields;
  table::TVyxBrowseOptions fOptions{table::boRowHilight};
  QString fOrder;
  QString fStore;
  QString fTable;
  QString fTableToLoad;
};

class TVyxChartAction : public TVyxStyledAction {
  Q_OBJECT

public:
  using TVyxStyledAction::TVyxStyledAction;
  rtl::Ref<table::IVyxContext> CreateContext() override;
  std::unique_ptr<foundation::TZarelCustomStyler> CreateStyler() override;
};

class TVyxWebViewAction : public TVyxStyledAction {
  Q_OBJECT

public:
  using TVyxStyledAction::TVyxStyledAction;
  const QString& Location() const { return fLocation; }
  void SetLocation(const QString& Value) { fLocation = Value; }
  rtl::Ref<table::IVyxContext> CreateContext() override;
  std::unique_ptr<foundation::TZarelCustomStyler> CreateStyler() override;
  void AssignTo(table::TContainedAction* Dest) const override;

private:
  QString fLocation;
};

class TVyxExecuteAction : public TVyxContextAction {
  Q_OBJECT

public:
  explicit TVyxExecuteAction(QObject* Owner = nullptr);
  ~TVyxExecuteAction() override;

  // The window kinds (browse actions) in which the transaction is offered.
  table::TVyxActionItems* Browsers() const { return fBrowsers.get(); }
  void SetBrowsers(const table::TVyxActionItems* Value);
  const QString& Confirmation() const { return fConfirmation; }
  void SetConfirmation(const QString& Value) { fConfirmation = Value; }
  table::TVyxExecuteOptions Options() const { return fOptions; }
  void SetOptions(table::TVyxExecuteOptions Value) { fOptions = Value; }
  // Empty: the trading store.
  const QString& Store() const { return fStore; }
  void SetStore(const QString& Value) { fStore = Value; }
  const QString& Transaction() const { return fTransaction; }
  void SetTransaction(const QString& Value) { fTransaction = Value; }

  rtl::Ref<table::IVyxContext> CreateContext() override;
  void AssignTo(table::TContainedAction* Dest) const override;

  table::TExecuteDoneEvent OnExecuted;

private:
  std::unique_ptr<table::TVyxActionItems> fBrowsers;
  QString fConfirmation;
  table::TVyxExecuteOptions fOptions;
  QString fStore;
  QString fTransaction;
};

// Whether the window's context has the table of one of the browse actions,
// ASCII case ignored.
bool SourceInList(table::IVyxBrowser* Window, std::span<TVyxBrowseAction* const> Actions);

}  // namespace controls
