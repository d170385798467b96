// The field picker of every dialog: an edit line with a drop-down button whose
// list is a grid over a view of an in-memory table. The combo holds one chosen
// record, known by its key value, and shows its list field(s) as its text; the
// user picks by opening the list, by typing (incremental search on the list
// field), or by the arrow keys and the wheel. A check-box mode marks several
// records. The drop-down grid is reached only through ILookupPopupList.
// User-interface thread only.
#pragma once

#include "controls/edit/lookup_popup_list.h"
#include "controls/tree/tree_types.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "table/view_link.h"

#include <QLineEdit>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QTimer;
class QToolButton;

namespace controls {

class TCustomVyxLookupCombo;

// An edit with one drop-down button and the DropDown / CloseUp operations.
class TCustomZarelComboEdit : public QLineEdit {
public:
  explicit TCustomZarelComboEdit(QWidget* Parent);

  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  bool IsDropped() const { return fIsDropped; }
  QToolButton* Button() const { return fButton; }

  virtual void DropDown() {}
  virtual void CloseUp(bool Accept) {}

protected:
  void resizeEvent(QResizeEvent* Event) override;
  // The base key handling: Return and Tab left to the form unless wanted,
  // Alt+Up and Alt+Down open and close the list. False when the key is done.
  bool BaseKeyDown(uint16_t& Key, TShiftState Shift);

  TAlignment fAlignment = taLeftJustify;
  QToolButton* fButton;  // a child of the edit
  bool fWantReturns = false;
  bool fWantTabs = false;
  bool fIsDropped = false;
};

enum TDropDownAlign : uint8_t { daLeft, daRight, daCenter };
enum TVyxLookupComboStyle : uint8_t { lcsDropDown, lcsDropDownList };

// The change notifications of the combo: counted inside a change bracket,
// held back while typing when ChangeDelay is set, and delivered as the
// combo's OnChange only when its text changed since the last one.
class TVyxLookupComboModel {
public:
  explicit TVyxLookupComboModel(TCustomVyxLookupCombo* Owner);
  ~TVyxLookupComboModel();

  uint32_t ChangeDelay() const { return fChangeDelay; }
  void SetChangeDelay(uint32_t Value) { fChangeDelay = Value; }
  bool ExactRow() const { return fExactRow; }
  void SetExactRow(bool Value) { fExactRow = Value; }
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  bool ChangePending() const { return fChangeTimer; }

  void Change();
  void ChangeByTimer();
  // Leaving the edit delivers what is pending, and a text typed since the
  // last notification, as the line edit's own change on exit.
  void DeliverOnExit() { Deliver(); }
  void BeginChange() { ++fChangeLock; }
  void EndChange();

private:
  void Deliver();

  TCustomVyxLookupCombo* fOwner;
  int fChangeLock = 0;
  int fChangeCount = 0;
  uint32_t fChangeDelay = 0;
  bool fChangeTimer = false;
  bool fExactRow = false;
  bool fModified = false;
  QString fNotifiedText;
  std::unique_ptr<QTimer> fTimer;
};

class TCustomVyxLookupCombo : public TCustomZarelComboEdit {
public:
  using TNotifyEvent = std::function<void(TCustomVyxLookupCombo* Sender)>;
  using TCloseUpEvent = std::function<void(TCustomVyxLookupCombo* Sender, bool Accept)>;
  using TKeyEvent = std::function<void(TCustomVyxLookupCombo* Sender, uint16_t& Key, TShiftState Shift)>;
  // Makes the drop-down list inside the pop-up frame.
  using TPopupListFactory = std::function<std::unique_ptr<ILookupPopupList>(QWidget* Popup)>;

  explicit TCustomVyxLookupCombo(QWidget* Parent = nullptr, const TPopupListFactory& MakeList = {});
  ~TCustomVyxLookupCombo() override;

  // ---- properties -------------------------------------------------------------
  const QString& KeyField() const { return fKeyField; }
  void SetKeyField(const QString& Value);
  const QString& ListFields() const { return fListFields; }
  void SetListFields(const QString& Value);
  int ListIndex() const { return fListIndex; }
  void SetListIndex(int Value) { fListIndex = Value; }
  bool LocateKeys() const { return fLocateKeys; }
  void SetLocateKeys(bool Value) { fLocateKeys = Value; }
  bool AutoDropDown() const { return fAutoDropDown; }
  void SetAutoDropDown(bool Value) { fAutoDropDown = Value; }
  bool AutoAlignment() const { return fAutoAlignment; }
  void SetAutoAlignment(bool Value) { fAutoAlignment = Value; }
  bool Thousands() const { return fThousands; }
  void SetThousands(bool Value) { fThousands = Value; }
  TDropDownAlign DropDownAlign() const { return fDropDownAlign; }
  void SetDropDownAlign(TDropDownAlign Value) { fDropDownAlign = Value; }
  int DropDownWidth() const { return fDropDownWidth; }
  void SetDropDownWidth(int Value) { fDropDownWidth = Value; }
  int DropDownCount() const { return fDropDownCount; }
  void SetDropDownCount(int Value);
  bool AutoDropDownCount() const { return fAutoDropDownCount; }
  void SetAutoDropDownCount(bool Value);
  table::TVyxView* ListSource() const;
  void SetListSource(table::TVyxView* Value);
  // The chosen record's key, else unassigned.
  rtl::Variant KeyValue() const;
  void SetKeyValue(const rtl::Variant& Value);
  // The key; without a record the typed text in drop-down style, "" in list style.
  rtl::Variant Value() const;
  void SetValue(const rtl::Variant& Value) { SetKeyValue(Value); }
  table::TVyxRecord* CurrentRow() const;
  TVyxLookupComboStyle Style() const { return fStyle; }
  void SetStyle(TVyxLookupComboStyle Value);
  bool CheckBoxes() const { return fPopupGrid->CheckBoxes(); }
  void SetCheckBoxes(bool Value);
  table::TVyxGridBookmarks* CheckList() const { return fPopupGrid->CheckList(); }
  const QString& MultiSelectFmt() const { return fMultiSelectFmt; }
  void SetMultiSelectFmt(const QString& Value);
  bool Sortable() const { return fPopupGrid->Sortable(); }
  void SetSortable(bool Value) { fPopupGrid->SetSortable(Value); }
  bool ColumnsHeader() const { return fPopupGrid->HeaderVisible(); }
  void SetColumnsHeader(bool Value) { fPopupGrid->SetHeaderVisible(Value); }
  uint32_t ChangeDelay() const { return fModel->ChangeDelay(); }
  void SetChangeDelay(uint32_t Value) { fModel->SetChangeDelay(Value); }
  bool AlwaysShowTextHint() const { return false; }
  void SetAlwaysShowTextHint(bool) {}
  TVyxLookupComboModel& Model() { return *fModel; }
  int RowIndex() const { return fRowIndex; }
  bool Selecting() const { return fSelecting; }
  bool ListActive() const { return fListActive; }
  ILookupPopupList* PopupList() const { return fPopupGrid.get(); }
  QFrame* Popup() const { return fPopup; }
  const std::vector<table::TVyxColumn*>& ColumnList() const { return fColumnList; }
  table::TVyxColumn* ListColumn() const { return fListColumn; }
  bool IsDestroying() const { return fDestroying; }

  // ---- operations -------------------------------------------------------------
  void DropDown() override;
  void CloseUp(bool Accept) override;
  void UpdateListFields();

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TCloseUpEvent OnCloseUp;
  // The form's key handler: sees each key before the edit changes its text.
  TKeyEvent OnKeyDown;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  friend class TVyxLookupComboModel;
  class TVyxLookupLink;

  void ListLinkNotify(table::PVyxEvent Event);
  void UpdateValue();
  void LocateKey();
  void UpdateDisplayText();
  void SetDisplayText(const QString& Text);
  void SelectValue(const rtl::Variant& Value);
  bool LocateText(const QString& S, bool Partial, bool KeepCaret);
  bool TypeText(const QString& S);
  void EditAndLocate(QKeyEvent* Event);
  void TypeAtEnd(QKeyEvent* Event);
  void EditKey(QKeyEvent* Event) { QLineEdit::keyPressEvent(Event); }
  bool CaretAtEnd() const;
  int SelStart() const;
  QString RecordText(table::TVyxRecord* Record, bool KeepThousands) const;
  void StepChoice(int Direction);
  void UpdateButton();
  void PressSelect(QMouseEvent* Event);

  bool fAutoDropDown = true;
  std::vector<table::TVyxColumn*> fColumnList;
  TDropDownAlign fDropDownAlign = daLeft;
  int fDropDownCount = 8;
  int fDropDownWidth = -1;
  bool fAutoDropDownCount = false;
  int fDefaultDropDownCount = 8;
  QString fKeyField;
  rtl::Variant fKeyValue;
  table::TVyxColumn* fKeyColumn = nullptr;
  bool fListActive = false;
  std::unique_ptr<TVyxLookupLink> fListLink;
  int fListIndex = 0;
  QString fListFields;
  table::TVyxColumn* fListColumn = nullptr;
  bool fLocateKeys = true;
  int fRowIndex = -1;
  bool fSelecting = false;
  TVyxLookupComboStyle fStyle = lcsDropDown;
  bool fUpdating = false;
  QString fMultiSelectFmt;
  bool fKeyUnassigned = false;
  bool fThousands = false;
  bool fAutoAlignment = true;
  QFrame* fPopup = nullptr;  // a child of the combo
  std::unique_ptr<ILookupPopupList> fPopupGrid;
  int fRowIndexHint = 0;
  bool fDestroying = false;
  bool fFocusedByPress = false;
  std::unique_ptr<TVyxLookupComboModel> fModel;
};

class TVyxLookupCombo : public TCustomVyxLookupCombo {
public:
  using TCustomVyxLookupCombo::TCustomVyxLookupCombo;
};

}  // namespace controls
