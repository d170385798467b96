// The lot-size warning: before an order on a security whose lot size the
// exchange has changed is sent, the user is shown the old and the new lot,
// the order's value and its number of securities, and asked whether to go
// on. Once per change: a ticked box records the change in SYS_LOTSIZEHIST
// (stored globally), after which that change no longer warns.
// The order dialogs call CheckOrder before validating, the packet execution
// for each row; the validation manager attaches it when the facade binds the
// market. User-interface thread only; the question is a modal task dialog.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "rtl/date_time.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"

class QWidget;

namespace connection {
class TIvraManager;
}
namespace marketdata {
class IIvraFacade;
class TZarelIface;
}  // namespace marketdata

namespace transactions {

class ILotSizeHistory {
public:
  virtual ~ILotSizeHistory() = default;
  // A new store: the tables are bound again on the next CheckOrder.
  virtual void Attach(connection::TIvraManager* Manager, table::TVyxStore* Store) = 0;
  // True when the order may go on: no warning, or the user said Yes.
  virtual bool CheckOrder(QWidget* Owner, table::TVyxParams* Params) = 0;
};

// The question put to the user: Yes (6) or No (7); Checked receives the box.
using TLotSizeQuestion =
    std::function<int(QWidget* Owner, const QString& Title, const QString& Text, bool& Checked)>;

class TLotSizeHistory : public ILotSizeHistory {
public:
  TLotSizeHistory();

  void Attach(connection::TIvraManager* Manager, table::TVyxStore* Store) override;
  bool CheckOrder(QWidget* Owner, table::TVyxParams* Params) override;

  // Replaces the task dialog (tests, scripted runs); empty restores it.
  void SetQuestion(TLotSizeQuestion Value) { fQuestion = std::move(Value); }
  // The later of the program file's creation and modification days; 0 when unknown.
  rtl::TDateTime StartDate() const { return fStartDate; }
  void SetStartDate(rtl::TDateTime Value) { fStartDate = Value; }
  // Whether the tables were found and the warning works.
  bool Enabled() { Initialize(); return fTable != nullptr; }

  // The warning's text of a change (the order's value already formatted).
  QString MessageText(rtl::TDateTime ChangeDate, int64_t PrevLot, int64_t Lot, table::TFixed LotSize,
                      double Value, int64_t Quantity) const;

private:
  void Initialize();
  marketdata::IIvraFacade* Facade() const;
  marketdata::TZarelIface* Market() const;
  int64_t OrderQuantity(table::TVyxParams* Params, uint32_t Methods) const;
  double OrderValue(table::TVyxParams* Params, table::TVyxRecord* Security, int64_t Quantity, uint32_t Methods) const;
  bool DatePasses(table::TVyxRecord* Security) const;

  connection::TIvraManager* fManager = nullptr;
  table::TVyxStore* fStore = nullptr;
  table::TVyxTable* fTable = nullptr;
  table::TVyxColumn *fHSecBoard = nullptr, *fHSecCode = nullptr, *fHPrevLotSize = nullptr, *fHChangeDate = nullptr;
  table::TVyxColumn *fSSecBoard = nullptr, *fSSecCode = nullptr, *fSLotSize = nullptr, *fSPrevLotSize = nullptr,
                    *fSChangeDate = nullptr;
  bool fInitialized = false;
  QString fMsgTitle, fMsgText, fMsgTextNA;
  rtl::TDateTime fStartDate = 0;
  TLotSizeQuestion fQuestion;
};

// The one lot-size history of the program, made on first use.
TLotSizeHistory& LotSizeHistory();

// The later of the creation (where the file system keeps it) and the last
// modification time of a file; 0 when the file cannot be read.
rtl::TDateTime FileBirthOrChange(const QString& FileName);

}  // namespace transactions
