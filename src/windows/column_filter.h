// The column filter: a small borderless dialog opened under a header cell of
// a table window that edits the one criterion of that column in a copy of
// the window's filter and writes the copy back on OK. A value-list column
// opens its list popup at once instead; the dialog itself shows only for the
// other kinds. Non-modal: it frees itself when it closes (it is kept hidden
// only while its editor reopens in its other mode), and the destroy handler
// the caller gives reads ModalResult then: 1 applied, 2 cancelled, 3 the
// column's criterion cleared, 6 the criterion kept for the filter builder.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "forms/base_dialog.h"
#include "rtl/variant.h"

class QPushButton;
class QToolButton;

namespace table {
class IVyxBrowser;
class TVyxColumn;
class TVyxFilter;
class TVyxParam;
}  // namespace table

namespace windows {

class TfrmFilterEditor;

// Posted by the column filter to itself: show the dialog with its editor.
inline constexpr uint32_t kShowColumnFilterMessage = 989;
// Posted by the column filter to itself: start the editor's popup again.
inline constexpr uint32_t kRepopupColumnFilterMessage = 990;

// The modal results of the filter dialogs and of the value-list popup.
enum TFilterResult : int {
  frNone = 0,
  frApply = 1,
  frCancel = 2,
  frClearColumn = 3,
  frOtherMode = 4,
  frFilterBuilder = 6,
};

// The result a button of the column-filter dialogs closes with.
inline constexpr const char* kFilterResultProperty = "LookupResult";

// The bar both column-filter dialogs (this one and the value list's popup)
// end with: the flat Clear (3) and Filter (6), then OK (the default, 1) and
// Cancel (2, the cancel button of Form), each carrying its result in
// kFilterResultProperty. Owned by Parent.
struct TFilterCommandBar {
  QWidget* Bar;
  QWidget* Buttons;
  QToolButton* Clear;
  QToolButton* Filter;
  QPushButton* OK;
  QPushButton* Cancel;
};
TFilterCommandBar MakeFilterCommandBar(forms::TZarelForm* Form, QWidget* Parent, const char* Name, int Margin);

// Filter's criterion on Column, or a new one (Created) that starts as
// "contains" for a text column that is not a code and compares a DateTime
// column by the day.
table::TVyxParam* FindOrAddCriterion(table::TVyxFilter* Filter, table::TVyxColumn* Column, bool& Created);

class TdlgColumnFilter : public forms::TdlgBase {
  Q_OBJECT

public:
  using THandler = std::function<void(TdlgColumnFilter* Sender)>;

  static constexpr int kClientWidth = 216;
  static constexpr int kClientHeight = 72;

  TdlgColumnFilter();
  // Runs the destroy handler first, with the result the dialog closed with.
  ~TdlgColumnFilter() override;

  // Opens the column filter of Column for the window Browser under Anchor
  // (the header cell's screen rectangle). Default is the value a new
  // criterion starts with (none: empty). Handler runs when the dialog is
  // freed. The dialog frees itself; the pointer is cleared then. Raises
  // what the editor's creation raises, before anything is shown.
  static QPointer<TdlgColumnFilter> Execute(table::IVyxBrowser* Browser, table::TVyxColumn* Column,
                                            const QRect& Anchor, const rtl::Variant& Default, THandler Handler);

  const QRect& Anchor() const { return fAnchor; }
  table::IVyxBrowser* Browser() const { return fBrowser; }
  // The column whose criterion is edited (a reference column's source column).
  table::TVyxColumn* Column() const { return fColumn; }
  int ModalResult() const { return fModalResult; }
  void SetModalResult(int Value) { fModalResult = Value; }
  table::TVyxFilter* Subject() const { return fSubject.get(); }
  TfrmFilterEditor* Editor() const { return fEditor; }

  // A button's result taken, then the dialog closes.
  void CloseNonModal(int Result);
  // What a close does with ModalResult; also run by the editor's own popup.
  void HandleResult();

  QWidget* Interior = nullptr;
  QWidget* Contents = nullptr;
  QWidget* Commands = nullptr;
  QWidget* Buttons = nullptr;
  QToolButton* Clear = nullptr;
  QToolButton* Filter = nullptr;
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;

protected:
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void UpdateActions() override;

private:
  void Start(table::IVyxBrowser* aBrowser, table::TVyxColumn* aColumn, const QRect& aAnchor,
             const rtl::Variant& Default);
  void EditorFinished();
  void EditorChanged(TfrmFilterEditor* Sender);
  void ShowFilter();
  void ApplyToWindow();
  // Hides for result 4, else hides and frees itself.
  void Finish();

  QRect fAnchor;
  table::IVyxBrowser* fBrowser = nullptr;
  table::TVyxColumn* fColumn = nullptr;
  TfrmFilterEditor* fEditor = nullptr;
  std::unique_ptr<table::TVyxFilter> fSubject;
  THandler fHandler;
  int fModalResult = frNone;
  // The result an edit that ended inside the editor's popup was handled
  // with: the dialog closes with ModalResult cleared (so the close does not
  // handle it twice), and the destroy handler is told this one.
  int fHandledResult = frNone;
  bool fWasActive = false;
  bool fFinishing = false;
};

}  // namespace windows
