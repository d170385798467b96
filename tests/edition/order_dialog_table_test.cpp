// The order dialog's rows of the edition's transaction table: ORDER and
// OPR_ORDER as each kind of user enters them, with what the market received,
// what the dialog showed and the order at the next refresh.
#include <QCheckBox>
#include <QTabBar>

#include "controls/edit/number_edit.h"
#include "edition/order_dialog.h"
#include "elements/price_limit_frames.h"
#include "forms/task_dialog.h"
#include "transaction_table.h"
#include "transactions/repeat_dialogs.h"

namespace edition::txtable {
namespace {

class OrderDialogTable : public TransactionTable {
protected:
  void SetUp() override { RegisterOrderDialog(); }
  void TearDown() override { transactions::UnregisterTransactionDialogClass(kOrderDialogClass); }
};

TdlgTransOrderA* Order(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransOrderA*>(Dialog); }

const Values kSimaOnMain{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}};

TEST_F(OrderDialogTable, Orders) {
  const TTransactionRow rows[] = {
      {.Name = "a limit buy",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.50", "frmQty.edQty=2", "ok"},
       .Sent = {"ORDER SMST" "SIMA        " "BLS " "000010050" "0000000002" "0000000000" "SIMTA0000001" "            " "                    " "P " "      " "MC0001000000" "                " "   "},
       .RefreshTable = "ORDERS",
       .RefreshRow = {{"BUYSELL", "B"}, {"SECCODE", "SIMA"}, {"QUANTITY", "2"}, {"MKTLIMIT", "L"}}},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

}  // namespace
}  // namespace edition::txtable
