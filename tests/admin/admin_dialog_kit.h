// The session the administration dialogs' tests share: a firm manager of the
// first firm logged on to the layered simulated market (the market shows a
// user the accounts, positions and holdings of its own firm only), the tables
// the dialogs read loaded, and a dialog opened by class name on parameters.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "transactions/engine_dialog.h"
#include "transactions/transactions_test_host.h"

namespace admintest {

inline QString S(const char* Text) { return QString::fromUtf8(Text); }

inline constexpr char kFirm[] = "MC0001000000";
inline constexpr char kAccount[] = "SIMTA0001001";

class AdminDialogSession : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // Logs the firm manager on and loads Tables; transactions go unconfirmed.
  void LogOn(std::initializer_list<const char*> Tables) {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket("SIMMAKER01")) << fReports.join(u'\n').toStdString();
    for (const char* table : Tables) ASSERT_TRUE(Load(table)) << table;
    foundation::HBSettings()->Profile()->ConfirmTransactions = false;
    foundation::HBSettings()->Profile()->AsyncTransactions = false;
  }
  void TearDown() override {
    delete Dialog.data();
    Stop();
  }

  template <class T>
  T* Open(std::initializer_list<std::pair<const char*, const char*>> Values,
          transactions::TDialogMode Mode = transactions::dmEnter, const QString& Confirmation = {}) {
    auto* dialog = static_cast<T*>(
        transactions::CreateHBDialog(S(T::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, Mode));
    Dialog = dialog;
    dialog->SetConfirmMessage(Confirmation);
    table::TVyxParams params;
    for (const auto& [name, value] : Values) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    return dialog;
  }
  static std::unique_ptr<table::TVyxParams> Gathered(transactions::TdlgBaseTransaction* Dialog) {
    auto params = std::make_unique<table::TVyxParams>();
    Dialog->GatherParams(params.get());
    return params;
  }
  // A gathered parameter's text, "<absent>" when it was not gathered.
  static QString Value(const std::unique_ptr<table::TVyxParams>& Params, const char* Name) {
    return Params->Find(S(Name)) ? Params->GetValue(S(Name)).ToString().trimmed() : S("<absent>");
  }

  TransactionsHostDouble Host;
  QPointer<transactions::TdlgBaseTransaction> Dialog;
};

}  // namespace admintest
