// Element frames for single values that are neither prices nor quantities:
// an optional time of day (ticked on by a box, or always given beside a plain
// label), the activation time of an order preset to the trading system's
// clock, one number bound to any field with its rules for zero and empty
// values, and a limit with its "set" and "may be broken" flags. The alert
// editor, the limit dialogs and the order dialogs place them.
// User-interface thread only.
#pragma once

#include <QString>

#include "controls/edit/number_edit_model.h"
#include "rtl/variant.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QLabel;
class QTimeEdit;

namespace controls {
class TZarelNumberEdit;
}

namespace elements {

enum TTimeLabelStyle : uint8_t { tlsCheck, tlsLabel };

class TfrmTransElemTime : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemTime(QWidget* Parent = nullptr);
  ~TfrmTransElemTime() override;

  QCheckBox* Check;
  QTimeEdit* dtTime;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // Ticking the box fills the trading system's time, one whole minute ahead.
  bool SystemTimeByDefault = false;
  // tlsCheck: the box decides whether a time is given; tlsLabel: a plain
  // label, and a time other than 00:00:00 is always given. Read when the
  // controls are initialised.
  TTimeLabelStyle TimeLabelStyle = tlsCheck;
  QLabel* TimeLabel() const { return fTimeLabel; }

  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  // ---- New virtual operations
  // The time of day shown, whole seconds, as a date-time Variant.
  virtual rtl::Variant TimeToValue();
  // Shows the time of day of Value, whole seconds; raises the conversion
  // error for a value that is no date-time.
  virtual void ValueToTime(const rtl::Variant& Value);

  void CheckClick(QObject* Sender);

protected:
  // Whether the box decides (it is shown in the check style).
  bool Checkable() const;
  // The time edit follows the box: enabled exactly when the box is ticked,
  // always in the label style.
  void FollowCheck();

private:
  QString fParamName;
  QLabel* fTimeLabel;
  bool fInitializing = false;
};

class TfrmTransElemActivationTime : public TfrmTransElemTime {
  Q_OBJECT

public:
  // The board's order-method bit that allows an activation time.
  static constexpr uint32_t kActivationTimeMethod = 0x4000000;

  explicit TfrmTransElemActivationTime(QWidget* Parent = nullptr);
  ~TfrmTransElemActivationTime() override;

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
};

class TfrmTransElemNumeric : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemNumeric(QWidget* Parent = nullptr);
  ~TfrmTransElemNumeric() override;

  QLabel* Description;
  controls::TZarelNumberEdit* Numeric;

  const QString& ValueParamName() const { return fValueParamName; }
  void SetValueParamName(const QString& Value) { fValueParamName = Value; }
  bool LoadZeroAsNull() const { return fLoadZeroAsNull; }
  void SetLoadZeroAsNull(bool Value) { fLoadZeroAsNull = Value; }
  bool SaveZeroAsNull() const { return fSaveZeroAsNull; }
  void SetSaveZeroAsNull(bool Value) { fSaveZeroAsNull = Value; }
  bool SaveNullAsZero() const { return fSaveNullAsZero; }
  void SetSaveNullAsZero(bool Value) { fSaveNullAsZero = Value; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SettingsChanged() override;
  bool InputAccepted() override;

  void NumericChange(QObject* Sender);

private:
  QString fValueParamName;
  bool fLoadZeroAsNull = false;
  bool fSaveZeroAsNull = false;
  bool fSaveNullAsZero = false;
};

class TfrmTransElemSetLimit : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemSetLimit(QWidget* Parent = nullptr);
  ~TfrmTransElemSetLimit() override;

  QLabel* Limit;
  QLabel* ExtLimit;
  controls::TZarelNumberEdit* edLimit;
  controls::TZarelNumberEdit* edExtLimit;
  QCheckBox* Check;
  QCheckBox* AllowBreach;

  const QString& SetLimitName() const { return FSetLimitName; }
  void SetSetLimitName(const QString& Value) { FSetLimitName = Value; }
  const QString& Limit1Name() const { return FLimit1Name; }
  void SetLimit1Name(const QString& Value) { FLimit1Name = Value; }
  const QString& Limit2Name() const { return FLimit2Name; }
  void SetLimit2Name(const QString& Value) { FLimit2Name = Value; }
  bool ExternalLimit() const { return fExternalLimit; }
  // The external limit (LIMIT1) is the one edited and gathered; the other
  // edit is disabled and the box follows the active one.
  void SetExternalLimit(bool Value);
  controls::TZarelNumberEdit* ActiveEdit() const { return fActiveEdit; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

  // Shows a limit row (of a positions table, say); nullptr empties both edits.
  void DisplayRow(table::TVyxRecord* Row);
  // Both edits take the format; fixed-point ones show two decimals.
  void SetFormat(controls::TNumberEditFormat Format);

private:
  QString FSetLimitName = QStringLiteral("SETLIMIT");
  QString FLimit1Name = QStringLiteral("LIMIT1");
  QString FLimit2Name = QStringLiteral("LIMIT2");
  bool fExternalLimit = false;
  controls::TZarelNumberEdit* fActiveEdit;
};

// The edit's value by its format: a 64-bit integer, a fixed-point number
// or a double. Only for an edit that holds a valid number.
rtl::Variant NumberEditValue(const controls::TCustomZarelNumberEdit* Edit);

}  // namespace elements
