// The framework test dialog of the trading-engine layer and of the layers
// above it: a buy/sell dialog carrying the order-type and direction frames
// and a frame of plain edits for board, security, price and quantity. It
// sends whatever transaction it is told (ORDER unless set otherwise); tests
// that need further frames place them on its tab control. OnSubmit, when
// set, takes each submission instead of the facade (a dialog without a
// session), and the test completes it; Observe sees each one before it goes.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

#include "table/params.h"
#include "transactions/frame_routines.h"
#include "transactions/order_type_frames.h"
#include "transactions/repeat_dialogs.h"

namespace txtest {

// Board, security, price and quantity as plain texts; an empty edit sends nothing.
class PlainOrderFrame : public transactions::TfrmBaseTransElem {
public:
  explicit PlainOrderFrame(QWidget* Parent) : TfrmBaseTransElem(Parent) {
    setObjectName(QStringLiteral("frmPlainOrder"));
    resize(190, 60);
    const char* names[] = {"SECBOARD", "SECCODE", "PRICE", "QUANTITY"};
    for (int i = 0; i < 4; ++i) {
      Edits[i] = new QLineEdit(this);
      Edits[i]->setObjectName(QString::fromLatin1(names[i]));
      Edits[i]->setPlaceholderText(QString::fromLatin1(names[i]));
      Edits[i]->setGeometry((i % 2) * 95, (i / 2) * 30, 90, 24);
      Names[i] = QString::fromLatin1(names[i]);
    }
  }
  QLineEdit* Board() const { return Edits[0]; }
  QLineEdit* Security() const { return Edits[1]; }
  QLineEdit* Price() const { return Edits[2]; }
  QLineEdit* Quantity() const { return Edits[3]; }

  void DisplayParams(table::TVyxParams* Params) override {
    for (int i = 0; i < 4; ++i)
      if (Params && Params->Find(Names[i])) Edits[i]->setText(Params->Get(Names[i]).ToString());
  }
  void GatherParams(table::TVyxParams* Params) override {
    for (int i = 0; i < 4; ++i)
      if (!Edits[i]->text().isEmpty()) Params->Put(Names[i], Edits[i]->text());
    for (int i = 0; i < Fixed.Count(); ++i) Params->Put(Fixed.GetItem(i)->Name(), Fixed.GetItem(i)->Value());
  }

  QLineEdit* Edits[4];
  QString Names[4];
  // Sent with every order besides the edits (an account, say).
  table::TVyxParams Fixed;
};

// The direction frame under direction tabs follows them, so that the tab and
// the radio group never disagree about the order's side.
class FollowingBuySellFrame : public transactions::TfrmTransElemBuySell {
public:
  using TfrmTransElemBuySell::TfrmTransElemBuySell;
  void BuySellChanged(char16_t Direction) override {
    if (Direction == u'B' || Direction == u'S') transactions::SelectChoice(BuySell, Direction == u'S' ? 1 : 0);
  }
};

class EngineTestDialog : public transactions::TdlgBaseHBBuySell {
public:
  explicit EngineTestDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
    SetCaption(QStringLiteral("Test order"));
    Plain = new PlainOrderFrame(BuySell);
    Plain->move(8, 34);
    MktLimit = new transactions::TfrmTransElemMktLimit(BuySell);
    MktLimit->move(200, 30);
    Direction = new FollowingBuySellFrame(BuySell);
    Direction->SetDontColorize(true);
    Direction->move(318, 28);
    QWidget::setTabOrder(Plain->Edits[3], MktLimit->OptionLimit);
  }

  QString DefaultTransName() override { return TransName; }
  bool IsIceberg() override { return Iceberg; }
  void SubmitTransaction(const QString& Name, table::TVyxParams* Params, bool MoreFollow) override {
    if (Observe) Observe(Name, Params, MoreFollow);
    if (!OnSubmit) {
      TdlgBaseHBBuySell::SubmitTransaction(Name, Params, MoreFollow);
      return;
    }
    OnSubmit(Name, Params, MoreFollow);
  }

  inline static QString TransName = QStringLiteral("ORDER");
  bool Iceberg = false;
  std::function<void(const QString& Name, table::TVyxParams* Params, bool MoreFollow)> OnSubmit;
  // Sees each submission before it goes.
  std::function<void(const QString& Name, table::TVyxParams* Params, bool MoreFollow)> Observe;
  PlainOrderFrame* Plain;
  transactions::TfrmTransElemMktLimit* MktLimit;
  FollowingBuySellFrame* Direction;
};

inline const QString kEngineTestDialog = QStringLiteral("TdlgEngineTest");

inline void RegisterEngineTestDialog() {
  transactions::RegisterHBDialog<EngineTestDialog>(kEngineTestDialog);
}

}  // namespace txtest
