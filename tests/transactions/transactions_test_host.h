// The fake main window of the transaction-layer tests and of the layers above
// them: the feature modules' host double extended with what the transaction
// dialogs ask of the main window, with a facade double for tests that need no
// session. Installs itself as the main-window services while it lives; keep
// one at a time.
#pragma once

#include <map>

#include "foundation/module_host_double.h"
#include "marketdata/fake_facade.h"
#include "transactions/main_window.h"

class TransactionsHostDouble : public ModuleHostDouble, public transactions::ITransactionMainWindow {
public:
  // The answers of both interfaces the host offers come from one place.
  bool ActionAccessible(QAction* Action) override { return MainWindowDouble::ActionAccessible(Action); }
  foundation::TZarelColors* GetEntryColors(char16_t Kind) override { return MainWindowDouble::GetEntryColors(Kind); }
  foundation::TInterfaceBehaviour GUIBehaviour() const override { return MainWindowDouble::GUIBehaviour(); }
  const foundation::TRenderImageList* RenderImages() const override { return MainWindowDouble::RenderImages(); }
  bool IsAdministrator() override { return fAdministrator; }
  table::TVyxStore* MainStore() override { return fStore; }
  char16_t GetInstrumentType(table::TVyxRecord*) override { return InstrumentType; }
  const table::TVyxParam* MainFirmFilter() override { return fFirmFilter; }
  QAction* MainAction(const QString& Name) override {
    auto found = fMainActions.find(Name);
    return found == fMainActions.end() ? nullptr : found->second;
  }

  mdtest::FakeFacade fFacade;
  table::TVyxParam* fFirmFilter = nullptr;
  // The main window's actions by name, owned by the test.
  std::map<QString, QAction*> fMainActions;
  char16_t InstrumentType = u'?';
};
