// The dialog that lists a transaction's parameters with their captions and
// display values, for the user to confirm it or to look at a logged one.
// ConfirmTransaction and ShowTransactionParams (confirmation.h) make it
// through the installed class (SetConfirmationDialogClass), so an edition may
// put its own value and direction texts in. User-interface thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "forms/base_dialog.h"
#include "foundation/style/color_text.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace marketdata {
class TZarelField;
class TZarelMessage;
}  // namespace marketdata

namespace table {
class TVyxParam;
class TVyxParams;
}  // namespace table

namespace transactions {

class TdlgTransConfirmation : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  // A list shows at most this many lines; the next one reads "...".
  static constexpr int kMaxLines = 101;
  // The list grows with its lines up to this many, then scrolls.
  static constexpr int kVisibleLines = 20;

  explicit TdlgTransConfirmation(QWidget* PopupParent = nullptr);

  bool StoresPosition() const override { return true; }

  // Lists Params (nullptr or empty: the list is hidden and the dialog
  // shrinks by its height) with the captions of TransName's description:
  // every scalar first, then the first value of each repeated field, then
  // the second values, and so on; colours the dialog by the direction.
  virtual void FillParameters(const QString& TransName, const table::TVyxParams* Params);

  QPushButton* Ok() const { return OkButton(); }
  QPushButton* Cancel() const { return CancelButtonControl(); }
  QPushButton* Stop() const { return fStop; }
  QCheckBox* DontShow() const { return fDontShow; }
  QCheckBox* DoubleCheck() const { return fDoubleCheck; }
  QFrame* DirectionIndicator() const { return fDirectionIndicator; }
  QLabel* Img() const { return fImg; }
  QTextEdit* reSubject() const { return fSubject; }
  QListWidget* ParamList() const { return fParamList; }
  // The colour of the direction the parameters name; 0 for none.
  foundation::TAlphaColor BuySellColor() const { return fBuySellColor; }

  // The detail (value text) of a list line is kept under this item role.
  static constexpr int kDetailRole = 0x0100 + 1;  // Qt::UserRole + 1

protected:
  // One line; false stops the filling.
  virtual bool AddParameter(const table::TVyxParams* Params, const table::TVyxParam* Param,
                            marketdata::TZarelField* FieldDef, const QString& Caption, const rtl::Variant& Value);
  // A parameter the description lacks: nothing is listed, the filling goes on.
  virtual bool AddUnknownParameter(const table::TVyxParam* Param, int Pass);
  // The field's caption, or Name when it has none.
  virtual QString FieldCaption(const QString& Name, marketdata::TZarelField* FieldDef);
  // The field's lookup text of Value, or Value as text without a field.
  virtual QString FieldValueText(const QString& Name, marketdata::TZarelField* FieldDef, const rtl::Variant& Value);
  // Value when it is not the null character or there is no transaction;
  // otherwise 'S' for the complex negotiated deals, else the null character.
  virtual char16_t EffectiveBuySell(marketdata::TZarelMessage* Transaction, marketdata::TZarelField* FieldDef,
                                    char16_t Value);

  // A new line: the caption and the text on one line; "..." and false once
  // the list is full.
  bool AddLine(const QString& Caption, const QString& Text);

  void FormShow() override;
  void resizeEvent(QResizeEvent* Event) override;

  int fDecimals = -1;
  marketdata::TZarelMessage* fTransaction = nullptr;
  const table::TVyxParams* fParams = nullptr;

private:
  void DoubleCheckClick();
  void PlaceButtons();

  QFrame* fDirectionIndicator;
  QLabel* fImg;
  QTextEdit* fSubject;
  QListWidget* fParamList;
  QPushButton* fStop;
  QCheckBox* fDontShow;
  QCheckBox* fDoubleCheck;
  foundation::TAlphaColor fBuySellColor = 0;
  // After the show: the visible buttons have closed up to the right.
  bool fClosedUp = false;
};

// Makes the dialog the confirmation and the display of a logged transaction
// use; the edition installs its descendant at start-up. An empty factory puts
// TdlgTransConfirmation back.
using TConfirmationDialogFactory = std::function<std::unique_ptr<TdlgTransConfirmation>(QWidget* PopupParent)>;
void SetConfirmationDialogClass(TConfirmationDialogFactory Factory);
std::unique_ptr<TdlgTransConfirmation> CreateConfirmationDialog(QWidget* PopupParent);

// The transaction's description as the facade knows it; nullptr when none.
marketdata::TZarelMessage* FindTransactionDescription(const QString& TransName);

}  // namespace transactions
