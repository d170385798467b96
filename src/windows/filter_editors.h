// Criterion editors: small frames that edit one criterion (one TVyxParam) of
// a table window's filter: the field label, the relation box and the value
// input. Every user change is written straight into the parameter and the
// form holding the frame is told with message 2023 (sent at once); the Remove
// button asks the owner to drop the frame with message 2022 (posted).
// TfrmFilterEditor::CreateFor chooses the kind per column: a class registered
// for the table and column, the value list for foreign keys and for custom
// data with a value source, else the text, number, date/time or yes/no kind.
// The column filter hands one criterion to the filter builder through
// StashColumnCriterion / TakeStashedCriterion.
// An editor never owns its parameter. It is created without a parent and
// loads the parameter when it gets one; its owner (the Qt object named at
// creation) frees it when the editor has not gone before.
// User-interface thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "forms/base_form.h"
#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/params.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class QToolButton;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls
namespace table {
class IVyxBrowser;
class TVyxColumn;
class TVyxFilter;
class TVyxTable;
}  // namespace table

namespace windows {

// Posted to the editor's owner with the editor as LParam: remove this editor.
inline constexpr uint32_t kRemoveCriterionMessage = 2022;
// Sent to the form holding the editor with the editor as LParam: the
// criterion or the editor's height changed.
inline constexpr uint32_t kCriterionChangedMessage = 2023;

// The error text when no editor kind fits a column.
inline constexpr const char* kCannotFilterField = "Cannot filter field \"%s\" of type %s";

class TfrmFilterEditor;
// An editor class: makes an editor owned by Owner.
using TfrmFilterEditorClass = TfrmFilterEditor* (*)(QWidget* Owner);

template <class T>
TfrmFilterEditor* MakeFilterEditor(QWidget* Owner) {
  return new T(Owner);  // freed by Owner, or by whoever it is given to
}

// The relation's name as the relation box lists it, translated in section
// "FilterEditor" under "Operator" and the relation's code ("OperatorEQ").
QString FilterRelationName(table::TVyxRelation Relation);
// The same name untranslated ("between").
QString FilterRelationDefaultName(table::TVyxRelation Relation);
// The relation's code: its enumerator without the leading "pr" ("EQ", "BW").
const char* FilterRelationCode(table::TVyxRelation Relation);

class TfrmFilterEditor : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrmFilterEditor(QWidget* Owner);
  ~TfrmFilterEditor() override;

  // Chooses, creates and binds the editor of Column for the window Browser;
  // the caller then sets Param (and Alone, Default, OnFinished) and the
  // parent. Raises rtl::Exception kCannotFilterField when no kind fits.
  static TfrmFilterEditor* CreateFor(QWidget* Owner, table::IVyxBrowser* Browser, table::TVyxColumn* Column,
                                     const QString& aDisplayLabel);
  // The registry of editor classes per table and column, keyed "TABLE.COLUMN"
  // exactly as written. False, and nothing registered, without a column or class.
  static bool RegColumnFilterEditorClass(const table::TVyxColumn* Column, TfrmFilterEditorClass Clazz);
  static void UnregColumnFilterEditorClass(const table::TVyxColumn* Column);
  // The value-list kind, installed by the unit that defines it; until then a
  // column that asks for a value list gets the editor of its data type.
  static void SetValueListEditorClass(TfrmFilterEditorClass Clazz);
  static TfrmFilterEditorClass ValueListEditorClass();

  int BandSize() const { return fBandSize; }
  bool Enlarged() const { return fEnlarged; }
  void SetEnlarged(bool Value);
  bool Reheight() const { return fReheight; }
  bool Alone() const { return fAlone; }
  void SetAlone(bool Value);
  table::TVyxColumn* Field() const { return fField; }
  table::TVyxParam* Param() const { return fParam; }
  void SetParam(table::TVyxParam* Value);
  const rtl::Variant& Default() const { return fDefault; }
  void SetDefault(const rtl::Variant& Value) { fDefault = Value; }
  int EditResult() const { return fEditResult; }
  void SetEditResult(int Value) { fEditResult = Value; }
  std::function<void(QObject* Sender)> OnFinished;

  table::TVyxRelation Relation() const { return fRelation; }
  // A relation the kind does not allow becomes the first allowed one.
  void SetRelation(table::TVyxRelation R);
  // The one-line description as last built.
  const QString& ConditionText() const { return fConditionText; }
  // Sends 2023 with this editor to the form that holds it.
  void NotifyChanged();

  // The text of the value(s) for the description.
  virtual QString FormatValue() = 0;
  virtual table::TVyxRelationSet AllowedRelations();
  virtual void LoadCriterion();
  // Clears the parameter's values and writes the relation.
  virtual void StoreCriterion();
  // The relation box's text and a blank; empty when the box is empty.
  virtual QString RelationText();
  virtual void UpdateCondition();
  virtual void UpdateControls();
  // Starts an edit that ends with OnFinished; this kind ends at once with 0.
  virtual void Popup(const QPoint& Desire, const QPoint& Anchor);
  // Whether the criterion can be applied.
  virtual bool Valid();

  // The parts of the frame, named for the hosts and tests.
  QWidget* Interior = nullptr;
  QWidget* FieldBox = nullptr;
  QWidget* Description = nullptr;
  QWidget* Condition = nullptr;
  QWidget* EditorPlace = nullptr;
  QWidget* ComboBox = nullptr;
  QComboBox* cOperator = nullptr;
  QWidget* InputBox = nullptr;
  QWidget* ButtonBox = nullptr;
  QToolButton* Modify = nullptr;
  QToolButton* Remove = nullptr;

protected:
  bool event(QEvent* Event) override;
  // Focus goes to the first control of the input box when it shows, else of
  // the editor place.
  void FocusInput();
  // The first focusable control inside Box, or none.
  static QWidget* FirstControl(QWidget* Box);
  // Writes the criterion and tells the form, when the editor is bound.
  void CommitChange();
  bool Bound() const { return fBound; }
  // The table window the editor was made for.
  table::IVyxBrowser* Browser() const { return fBrowser; }
  table::TVyxTable* Table() const { return fTable; }
  const QString& Label() const { return fLabel; }
  bool Updating() const { return fUpdating; }

  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Places the value controls inside InputBox; run when the box is resized
  // and after the controls are updated.
  virtual void ArrangeInputs() {}

private:
  void UpdateBound();
  void OperatorChange();
  void FocusChanged(QWidget* Old, QWidget* Now);
  void PaintField();
  void PaintCondition();
  void ParentChanged();

  int fBandSize = 0;
  bool fEnlarged = false;
  bool fReheight = false;
  bool fBound = false;
  bool fUpdating = false;
  table::TVyxRelation fRelation = table::prEQ;
  // The 12 relation names with their relations, in enumeration order.
  std::vector<std::pair<QString, table::TVyxRelation>> Operators;
  QRect FieldRect, ColonRect;
  bool OverValue = false;
  table::TVyxRelationSet ListLimit;
  bool fListFilled = false;
  bool fAlone = false;
  table::IVyxBrowser* fBrowser = nullptr;
  table::TVyxColumn* fField = nullptr;
  table::TVyxParam* fParam = nullptr;
  table::TVyxTable* fTable = nullptr;
  QString fLabel;
  rtl::Variant fDefault;
  int fEditResult = 0;
  QPointer<QObject> fOwner;
  QString fConditionText;
  QMetaObject::Connection fFocusWatch;
};

// Free text: contains, equals and the other relations but "between".
class TfrmStringEditor : public TfrmFilterEditor {
  Q_OBJECT

public:
  explicit TfrmStringEditor(QWidget* Owner);

  QString FormatValue() override;
  table::TVyxRelationSet AllowedRelations() override;
  void LoadCriterion() override;
  void StoreCriterion() override;
  bool Valid() override;

  QLineEdit* Input = nullptr;

protected:
  void ArrangeInputs() override;

  // True while the criterion is loaded.
  bool Locked = false;
  // Set by typing into Input; cleared when a value is loaded or stored.
  bool fTyped = false;

private:
  void InputChange();
};

// Numbers of the column's type, with a second edit for "between".
class TfrmNumberEditor : public TfrmFilterEditor {
  Q_OBJECT

public:
  explicit TfrmNumberEditor(QWidget* Owner);

  QString FormatValue() override;
  table::TVyxRelationSet AllowedRelations() override;
  void LoadCriterion() override;
  void StoreCriterion() override;
  void UpdateControls() override;
  bool Valid() override;

  controls::TZarelNumberEdit* Input = nullptr;
  controls::TZarelNumberEdit* Addon = nullptr;

protected:
  void ArrangeInputs() override;

private:
  void LoadEdit(controls::TZarelNumberEdit* Edit, const rtl::Variant& Value);
  rtl::Variant EditValue(controls::TZarelNumberEdit* Edit) const;
  void InputChange(controls::TZarelNumberEdit* Sender);
  bool Locked = false;
};

// A day (Date and DateTime columns, which then filter by the day alone) or a
// time of day (Time columns); a loaded criterion always has a value.
class TfrmDateTimeEditor : public TfrmFilterEditor {
  Q_OBJECT

public:
  explicit TfrmDateTimeEditor(QWidget* Owner);

  QString FormatValue() override;
  table::TVyxRelationSet AllowedRelations() override;
  void LoadCriterion() override;
  void StoreCriterion() override;
  void UpdateControls() override;
  bool Valid() override;

  QDateEdit* InputDate = nullptr;
  QDateEdit* AddonDate = nullptr;
  QTimeEdit* InputTime = nullptr;
  QTimeEdit* AddonTime = nullptr;

  // Whether the time boxes are the active pair (a Time column).
  bool TimeBoxes() const;

protected:
  void ArrangeInputs() override;

private:
  void SetBox(bool Second, double Value);
  double BoxValue(bool Second) const;
  void BoxChange();
  void BoxLeft();
  QWidget* ActiveBox(bool Second) const;
  bool Locked = false;
  bool Modified = false;
};

// Yes or no.
class TfrmBooleanEditor : public TfrmFilterEditor {
  Q_OBJECT

public:
  explicit TfrmBooleanEditor(QWidget* Owner);

  QString FormatValue() override;
  table::TVyxRelationSet AllowedRelations() override;
  void LoadCriterion() override;
  void StoreCriterion() override;
  bool Valid() override;

  QRadioButton* InputY = nullptr;
  QRadioButton* InputN = nullptr;

protected:
  void ArrangeInputs() override;

private:
  void InputClick();
  bool Locked = false;
};

// Keeps a copy of Param for the filter builder; a null Param frees the copy.
void StashColumnCriterion(table::TVyxParam* Param);
// Copies the kept parameter into Filter under its name (found or created)
// and frees the copy; nothing when no copy is kept.
void TakeStashedCriterion(table::TVyxFilter* Filter);

}  // namespace windows
