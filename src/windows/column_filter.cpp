/*
 * Runs a small frameless dialog that edits one column's criterion on a copy of the window's filter
 * and writes the copy back when the user applies or clears. Execute creates the dialog and opens
 * the editor's popup first; if that ends without a result, the dialog itself appears below the
 * anchor through a posted message. Buttons, loss of activation and closing all lead to Finish,
 * which carries out the result in HandleResult and schedules deletion. The destructor then calls
 * the caller's handler, so the outcome is reported there whichever way the dialog ended.
 */
#include "windows/column_filter.h"

#include "forms/base_form.h"
#include "forms/displays.h"
#include "foundation/application/posted_messages.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "windows/filter_editors.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace windows {

namespace {

constexpr int kFilterPadding = 2;

// The result code travels as a property on the button, so whoever builds the bar can connect all
// its buttons to one handler that reads the code back.
QToolButton* FilterButton(QWidget* Parent, const char* Name, const QString& Text, const char* Hint, int Result) {
  auto* button = new QToolButton(Parent);  // owned by Parent
  button->setObjectName(QLatin1String(Name));
  button->setAutoRaise(true);
  button->setText(Text);
  button->setToolTip(QCoreApplication::translate("TdlgColumnFilter", Hint));
  button->setProperty(kFilterResultProperty, Result);
  return button;
}

}  // namespace

// Builds the bar without connecting any button; the caller does that through
// kFilterResultProperty. The texts are translated in the TdlgColumnFilter context whatever Form
// is, so every user of the bar shares one set of translations. Widgets in the returned struct
// belong to Parent's tree, not to the struct.
TFilterCommandBar MakeFilterCommandBar(forms::TZarelForm* Form, QWidget* Parent, const char* Name, int Margin) {
  auto text = [](const char* Text) { return QCoreApplication::translate("TdlgColumnFilter", Text); };
  TFilterCommandBar bar{};
  bar.Bar = new QWidget(Parent);  // owned by Parent
  bar.Bar->setObjectName(QLatin1String(Name));
  auto* barLayout = new QHBoxLayout(bar.Bar);  // owned by the bar
  barLayout->setContentsMargins(Margin, Margin, Margin, Margin);
  bar.Buttons = new QWidget(bar.Bar);  // owned by the bar
  bar.Buttons->setObjectName(QStringLiteral("Buttons"));
  auto* buttonsLayout = new QHBoxLayout(bar.Buttons);  // owned by Buttons
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  bar.Clear = FilterButton(bar.Buttons, "Clear", QStringLiteral("x"), "Turn off column filter", frClearColumn);
  bar.Filter = FilterButton(bar.Buttons, "Filter", QStringLiteral("..."), "Open the complex filter dialog",
                            frFilterBuilder);
  buttonsLayout->addWidget(bar.Clear);
  buttonsLayout->addWidget(bar.Filter);
  barLayout->addWidget(bar.Buttons);
  // The stretch keeps the clear and builder buttons at the left and pushes OK and Cancel to the
  // right.
  barLayout->addStretch(1);
  bar.OK = new QPushButton(text("OK"), bar.Bar);  // owned by the bar
  bar.OK->setObjectName(QStringLiteral("OK"));
  bar.OK->setDefault(true);
  bar.OK->setProperty(kFilterResultProperty, int(frApply));
  bar.Cancel = new QPushButton(text("Cancel"), bar.Bar);  // owned by the bar
  bar.Cancel->setObjectName(QStringLiteral("Cancel"));
  bar.Cancel->setProperty(kFilterResultProperty, int(frCancel));
  Form->SetCancelButton(bar.Cancel);
  barLayout->addWidget(bar.OK);
  barLayout->addWidget(bar.Cancel);
  return bar;
}

// Created tells the caller whether the criterion is new and may still be given a default. One that
// already exists comes back untouched, with the relation and options it has. The new one belongs
// to the filter's parameter set.
table::TVyxParam* FindOrAddCriterion(table::TVyxFilter* Filter, table::TVyxColumn* Column, bool& Created) {
  table::TVyxParams* params = Filter->Params();
  Created = false;
  if (table::TVyxParam* found = params->Find(Column->Name())) return found;
  Created = true;
  table::TVyxParam* param = params->Add();
  param->SetName(Column->Name());
  // A text that is not a code is filtered by what it contains, a moment by its day.
  if (table::IsTextType(Column->DataType()) && !Column->IsForeignKey()) param->SetRelation(table::prCS);
  if (Column->DataType() == table::dtDateTime) {
    table::TVyxParamOptions options = param->Options();
    options.Include(table::poPartial);
    param->SetOptions(options);
  }
  return param;
}

TdlgColumnFilter::TdlgColumnFilter() {
  setObjectName(QStringLiteral("dlgColumnFilter"));
  SetCaption(tr("Filter"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);  // owned by the dialog
  outer->setContentsMargins(0, 0, 0, 0);
  auto* interior = new QFrame(this);  // owned by the dialog
  interior->setObjectName(QStringLiteral("Interior"));
  interior->setFrameShape(QFrame::Box);
  Interior = interior;
  outer->addWidget(Interior);
  auto* interiorLayout = new QVBoxLayout(Interior);  // owned by Interior
  interiorLayout->setContentsMargins(kFilterPadding, kFilterPadding, kFilterPadding, kFilterPadding);
  interiorLayout->setSpacing(kFilterPadding);

  Contents = new QWidget(Interior);  // owned by Interior
  Contents->setObjectName(QStringLiteral("Contents"));
  auto* contentsLayout = new QVBoxLayout(Contents);  // owned by Contents
  contentsLayout->setContentsMargins(0, 0, 0, 0);
  contentsLayout->setAlignment(Qt::AlignTop);
  interiorLayout->addWidget(Contents, 1);

  const TFilterCommandBar bar = MakeFilterCommandBar(this, Interior, "Commands", 0);
  Commands = bar.Bar;
  Buttons = bar.Buttons;
  Clear = bar.Clear;
  Filter = bar.Filter;
  OK = bar.OK;
  // Stays off until UpdateActions finds a criterion the editor calls valid.
  OK->setEnabled(false);
  Cancel = bar.Cancel;
  interiorLayout->addWidget(Commands);

  // The result is read from the property at the click, and the buttons live inside the dialog, so
  // the captured pointer stays good as long as the connection.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{Clear, Filter, OK, Cancel})
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { CloseNonModal(button->property(kFilterResultProperty).toInt()); });
  resize(kClientWidth, kClientHeight);
}

TdlgColumnFilter::~TdlgColumnFilter() {
  // An edit that ended in the editor's popup was handled there and closed
  // the dialog without a result; the caller still hears what it was, or the
  // window would neither repaint its header marks nor open the builder.
  if (fModalResult == frNone) fModalResult = fHandledResult;
  // The handler is moved out before the call, so it runs once at most. It runs while the editor
  // and the copied filter still exist, and may read the dialog's result.
  if (fHandler) {
    const THandler handler = std::move(fHandler);
    handler(this);
  }
  // The editor reads its criterion while it goes; the copy holding it goes after.
  delete fEditor;
  fEditor = nullptr;
}

// The dialog is returned as a QPointer because it deletes itself later, after which the pointer
// reads null. Handler is stored only after Start has succeeded: if Start throws, the unique_ptr
// frees the dialog and the handler is not called.
QPointer<TdlgColumnFilter> TdlgColumnFilter::Execute(table::IVyxBrowser* Browser, table::TVyxColumn* Column,
                                                     const QRect& Anchor, const rtl::Variant& Default,
                                                     THandler Handler) {
  VYX_ASSERT(Browser && Column, "A column filter needs a window and a column");
  std::unique_ptr<TdlgColumnFilter> dialog = forms::CreateForm<TdlgColumnFilter>();
  dialog->Start(Browser, Column, Anchor, Default);
  // From here the dialog owns itself: it frees itself when it closes.
  QPointer<TdlgColumnFilter> result(dialog.release());
  result->fHandler = std::move(Handler);
  // The two points are the anchor's lower corners: for an anchor at 100, 50 that is 80 wide and 20
  // high, they are 100, 70 and 180, 70.
  result->fEditor->Popup(QPoint(Anchor.x(), Anchor.y() + Anchor.height()),
                         QPoint(Anchor.x() + Anchor.width(), Anchor.y() + Anchor.height()));
  return result;
}

void TdlgColumnFilter::Start(table::IVyxBrowser* aBrowser, table::TVyxColumn* aColumn, const QRect& aAnchor,
                             const rtl::Variant& Default) {
  fAnchor = aAnchor;
  fBrowser = aBrowser;
  // A window that closes takes its open column filter with it, unapplied.
  if (auto* window = dynamic_cast<QObject*>(aBrowser))
    connect(window, &QObject::destroyed, this, [this] {
      // Cleared before closing, because the window is already being destroyed and ApplyToWindow
      // must not reach it.
      fBrowser = nullptr;
      CloseNonModal(frCancel);
    });
  // A reference column is filtered through its key column, so the criterion is looked up and
  // stored under the key's name.
  fColumn = aColumn->IsReference() && aColumn->SourceField() ? aColumn->SourceField() : aColumn;
  // All editing happens on this copy; a cancel leaves the window's own filter as it was.
  fSubject = std::make_unique<table::TVyxFilter>();
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  if (table::TVyxFilter* filter = context ? context->GetFilter() : nullptr) fSubject->Assign(filter);
  // Criteria of a filter that is off are not offered again.
  if (!fSubject->Active()) fSubject->Params()->Clear();
  fEditor = TfrmFilterEditor::CreateFor(this, fBrowser, fColumn, QString());
  fEditor->SetAlone(true);
  bool created = false;
  table::TVyxParam* param = FindOrAddCriterion(fSubject.get(), fColumn, created);
  // The default value goes into a new criterion only, so a value the user set earlier is not
  // overwritten.
  if (created) {
    if (!Default.IsEmpty()) param->SetValue(Default);
    // The editor enables it when it loads.
    param->SetEnabled(false);
  }
  fEditor->SetParam(param);
  fEditor->SetDefault(Default);
  Contents->layout()->addWidget(fEditor);
  fEditor->OnFinished = [this](QObject*) { EditorFinished(); };
}

// Called when the editor's popup ends. A result given there is handled at once, then fModalResult
// is reset to frNone so that HandleResult inside Finish does not apply it a second time;
// fHandledResult keeps it for the destructor. frOtherMode comes back from HandleResult as frNone,
// which means the popup is to reopen and the dialog stays alive.
void TdlgColumnFilter::EditorFinished() {
  fModalResult = fEditor->EditResult();
  if (fModalResult != frNone) {
    HandleResult();
    if (fModalResult != frNone) {
      fHandledResult = fModalResult;
      fModalResult = frNone;
      Finish();
    }
    return;
  }
  // The popup ended without a result, so the dialog takes over just below the anchor, shifted if
  // needed to fit the display. Showing it is posted so that the editor's callback returns first.
  const QPoint at(fAnchor.x(), fAnchor.y() + fAnchor.height());
  move(forms::FitRectToDisplay(QRect(at, size()), at, false).topLeft());
  foundation::PostMessage(this, kShowColumnFilterMessage, 0, 0);
}

// Carries out fModalResult but does not close anything. Only frOtherMode changes the result, back
// to frNone, since it asks for another popup and not for an end. Cancel and frNone fall to the
// default and do nothing.
void TdlgColumnFilter::HandleResult() {
  switch (fModalResult) {
    case frOtherMode:
      fModalResult = frNone;
      foundation::PostMessage(this, kRepopupColumnFilterMessage, 0, 0);
      break;
    case frApply:
      ApplyToWindow();
      break;
    case frClearColumn:
      if (table::TVyxParam* param = fEditor->Param()) {
        // The editor must let go of the criterion before it is deleted, or it would hold a
        // dangling pointer.
        fEditor->SetParam(nullptr);
        delete param;  // leaves the copy's set
      }
      ApplyToWindow();
      break;
    case frFilterBuilder:
      // An incomplete criterion is not passed on to the builder.
      if (fEditor->Param() && fEditor->Valid()) StashColumnCriterion(fEditor->Param());
      break;
    default:
      break;
  }
}

void TdlgColumnFilter::ApplyToWindow() {
  if (!fBrowser) return;
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  if (filter) {
    // The changes are bracketed so that activation and content arrive in the window's filter as
    // one change; the guard leaves the bracket even when Assign throws.
    filter->EnterChanges();
    const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
    // A copy with no filled criterion left, as after clearing the last column, is assigned as
    // inactive.
    fSubject->SetActive(fSubject->Filled());
    filter->Assign(fSubject.get());
  }
  StashColumnCriterion(nullptr);
}

void TdlgColumnFilter::CloseNonModal(int Result) {
  // Hiding the dialog can bring further activation or close events; once finishing has begun they
  // must not replace the result.
  if (fFinishing) return;
  fModalResult = Result;
  Finish();
}

void TdlgColumnFilter::Finish() {
  if (fFinishing) return;
  // Taken before HandleResult, which resets frOtherMode to frNone; the test below would otherwise
  // miss it and close the dialog for good.
  const int result = fModalResult;
  HandleResult();
  // After a reopening, the dialog must become active again before losing activation can close it.
  fWasActive = false;
  if (result == frOtherMode) {
    hide();
    return;
  }
  // Set before hide so that events raised by hiding find the dialog already finishing. Deletion is
  // deferred because this often runs inside a signal or callback of the dialog's own children.
  fFinishing = true;
  hide();
  deleteLater();
}

void TdlgColumnFilter::ShowFilter() {
  UpdateActions();
  show();
  raise();
  activateWindow();
  // Focus goes to the first child that can take it, once the window is shown and activated, so the
  // user can type right away.
  for (QWidget* child : fEditor->EditorPlace->findChildren<QWidget*>())
    if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(fEditor) && child->isEnabled()) {
      child->setFocus();
      break;
    }
}

// Grows or shrinks the dialog by one band when the editor reports a change of height. Sender comes
// from a posted message and is compared with fEditor before it is used, so a pointer to some other
// editor is not followed.
void TdlgColumnFilter::EditorChanged(TfrmFilterEditor* Sender) {
  if (Sender == fEditor && Sender->Reheight())
    resize(width(), height() + (Sender->Enlarged() ? Sender->BandSize() : -Sender->BandSize()));
  UpdateActions();
}

void TdlgColumnFilter::UpdateActions() {
  if (fEditor) OK->setEnabled(fEditor->Param() && fEditor->Valid());
}

bool TdlgColumnFilter::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    const foundation::TMessage& m = static_cast<foundation::TMessageEvent*>(Event)->Message();
    switch (m.Msg) {
      case kShowColumnFilterMessage:
        // A message posted earlier can arrive after the dialog has begun to close; it is then
        // swallowed without showing anything.
        if (!fFinishing) ShowFilter();
        return true;
      case kRepopupColumnFilterMessage:
        if (!fFinishing)
          fEditor->Popup(QPoint(fAnchor.x(), fAnchor.y() + fAnchor.height()),
                         QPoint(fAnchor.x() + fAnchor.width(), fAnchor.y() + fAnchor.height()));
        return true;
      case kCriterionChangedMessage:
        EditorChanged(reinterpret_cast<TfrmFilterEditor*>(m.LParam));
        return true;
      default:
        break;
    }
  }
  return forms::TdlgBase::event(Event);
}

void TdlgColumnFilter::changeEvent(QEvent* Event) {
  forms::TdlgBase::changeEvent(Event);
  // Working elsewhere closes the dialog, as a cancel unless a button said otherwise.
  if (Event->type() != QEvent::ActivationChange || !isVisible() || fFinishing) return;
  // Closing needs an earlier activation: a dialog that is shown but not yet active would otherwise
  // cancel itself on the first activation event.
  if (isActiveWindow())
    fWasActive = true;
  else if (fWasActive)
    CloseNonModal(fModalResult != frNone ? fModalResult : int(frCancel));
}

void TdlgColumnFilter::closeEvent(QCloseEvent* Event) {
  if (!fFinishing) {
    // A close from outside, with no button pressed, counts as a cancel and takes the same path
    // through Finish, so the deletion and the caller's handler follow as usual.
    if (fModalResult == frNone) fModalResult = frCancel;
    Finish();
  }
  Event->accept();
}

}  // namespace windows
