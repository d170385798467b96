// The request-for-quote options every RFQ entry dialog shares: the addressee
// (a counterparty list or all) and, in extended mode, anonymity, the full
// amount and a book-building time of 5 to 30 minutes. A parameter set that
// carries any of the extended options is one with extended capabilities, so a
// copied RFQ or a packet row keeps them whatever the box shows.
// User-interface thread only.
#pragma once

#include <QString>

#include "transactions/engine_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace elements {
class TfrmTransElemLookup;
}  // namespace elements

namespace quotes {

// The book-building times are whole multiples of this many minutes.
inline constexpr int kBookBuildingStep = 5;

class TfrmTransElemRfqParams : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRfqParams(QWidget* Parent = nullptr);
  ~TfrmTransElemRfqParams() override;

  QCheckBox* Anonymous;
  QCheckBox* BookBuildingTime;
  QGroupBox* Counterparty;
  QCheckBox* CpAll;
  elements::TfrmTransElemLookup* frmCpList;
  QComboBox* Duration;
  QCheckBox* FullAmount;
  QCheckBox* ExtendedMode;
  QComboBox* DefaultDuration;

  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

  // ENABLEEXTCAPABILITIES "Y" exactly when the parameters about to be sent
  // have extended capabilities; hidden from the confirmation.
  static void BeforeExecute(table::TVyxParams* Params);
  // ENABLEEXTCAPABILITIES "Y", ANONYMOUS "Y", FULLAMOUNT "N" or a
  // BOOKBUILDINGDURATION, tested in this order.
  static bool HasExtendedCapabilities(const table::TVyxParams* Params);

  void BookBuildingTimeClick();
  void CpAllClick();
  void frmCpListlcListChange();
  void ExtendedModeClick();

private:
  bool fUpdating = false;
};

}  // namespace quotes
