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
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace windows {

namespace {

constexpr int kFilterPadding = 2;

QToolButton* FilterButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint) {
  auto* button = new QToolButton(Parent);  // owned by Parent
  button->setObjectName(QLatin1String(Name));
  button->setAutoRaise(true);
  button->setText(Text);
  button->setToolTip(Hint);
  return button;
}

}  // namespace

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

  Commands = new QWidget(Interior);  // owned by Interior
  Commands->setObjectName(QStringLiteral("Commands"));
  auto* commandsLayout = new QHBoxLayout(Commands);  // owned by Commands
  commandsLayout->setContentsMargins(0, 0, 0, 0);
  Buttons = new QWidget(Commands);  // owned by Commands
  Buttons->setObjectName(QStringLiteral("Buttons"));
  auto* buttonsLayout = new QHBoxLayout(Buttons);  // owned by Buttons
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  Clear = FilterButton(Buttons, "Clear", QStringLiteral("x"), tr("Turn off column filter"));
  Filter = FilterButton(Buttons, "Filter", QStringLiteral("..."), tr("Open the complex filter dialog"));
  buttonsLayout->addWidget(Clear);
  buttonsLayout->addWidget(Filter);
  commandsLayout->addWidget(Buttons);
  commandsLayout->addStretch(1);
  OK = new QPushButton(tr("OK"), Commands);  // owned by Commands
  OK->setObjectName(QStringLiteral("OK"));
  OK->setDefault(true);
  OK->setEnabled(false);
  Cancel = new QPushButton(tr("Cancel"), Commands);  // owned by Commands
  Cancel->setObjectName(QStringLiteral("Cancel"));
  SetCancelButton(Cancel);
  commandsLayout->addWidget(OK);
  commandsLayout->addWidget(Cancel);
  interiorLayout->addWidget(Commands);

  const std::pair<QAbstractButton*, int> results[] = {
      {Clear, frClearColumn}, {Filter, frFilterBuilder}, {OK, frApply}, {Cancel, frCancel}};
  for (const auto& [button, result] : results)
    connect(button, &QAbstractButton::clicked, this, [this, result = result] { CloseNonModal(result); });
  resize(kClientWidth, kClientHeight);
}

TdlgColumnFilter::~TdlgColumnFilter() {
  // An edit that ended in the editor's popup was handled there and closed
  // the dialog without a result; the caller still hears what it was, or the
  // window would neither repaint its header marks nor open the builder.
  if (fModalResult == frNone) fModalResult = fHandledResult;
  if (fHandler) {
    const THandler handler = std::move(fHandler);
    handler(this);
  }
  // The editor reads its criterion while it goes; the copy holding it goes after.
  delete fEditor;
  fEditor = nullptr;
}

QPointer<TdlgColumnFilter> TdlgColumnFilter::Execute(table::IVyxBrowser* Browser, table::TVyxColumn* Column,
                                                     const QRect& Anchor, const rtl::Variant& Default,
                                                     THandler Handler) {
  VYX_ASSERT(Browser && Column, "A column filter needs a window and a column");
  std::unique_ptr<TdlgColumnFilter> dialog = forms::CreateForm<TdlgColumnFilter>();
  dialog->Start(Browser, Column, Anchor, Default);
  // From here the dialog owns itself: it frees itself when it closes.
  QPointer<TdlgColumnFilter> result(dialog.release());
  result->fHandler = std::move(Handler);
  result->fEditor->Popup(QPoint(Anchor.x(), Anchor.y() + Anchor.height()),
                         QPoint(Anchor.x() + Anchor.width(), Anchor.y() + Anchor.height()));
  return result;
}

void TdlgColumnFilter::Start(table::IVyxBrowser* aBrowser, table::TVyxColumn* aColumn, const QRect& aAnchor,
                             const rtl::Variant& Default) {
  fAnchor = aAnchor;
  fBrowser = aBrowser;
  fColumn = aColumn->IsReference() && aColumn->SourceField() ? aColumn->SourceField() : aColumn;
  fSubject = std::make_unique<table::TVyxFilter>();
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  if (table::TVyxFilter* filter = context ? context->GetFilter() : nullptr) fSubject->Assign(filter);
  // Criteria of a filter that is off are not offered again.
  if (!fSubject->Active()) fSubject->Params()->Clear();
  fEditor = TfrmFilterEditor::CreateFor(this, fBrowser, fColumn, QString());
  fEditor->SetAlone(true);
  bool created = false;
  table::TVyxParam* param = FindOrAddCriterion(fSubject.get(), fColumn, created);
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
  const QPoint at(fAnchor.x(), fAnchor.y() + fAnchor.height());
  move(forms::FitRectToDisplay(QRect(at, size()), at, false).topLeft());
  foundation::PostMessage(this, kShowColumnFilterMessage, 0, 0);
}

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
        fEditor->SetParam(nullptr);
        delete param;  // leaves the copy's set
      }
      ApplyToWindow();
      break;
    case frFilterBuilder:
      if (fEditor->Param() && fEditor->Valid()) StashColumnCriterion(fEditor->Param());
      break;
    default:
      break;
  }
}

void TdlgColumnFilter::ApplyToWindow() {
  const rtl::Ref<table::IVyxBrowseContext> context = fBrowser->GetBrowseContext();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  if (filter) {
    filter->EnterChanges();
    const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
    fSubject->SetActive(fSubject->Filled());
    filter->Assign(fSubject.get());
  }
  StashColumnCriterion(nullptr);
}

void TdlgColumnFilter::CloseNonModal(int Result) {
  if (fFinishing) return;
  fModalResult = Result;
  Finish();
}

void TdlgColumnFilter::Finish() {
  if (fFinishing) return;
  const int result = fModalResult;
  HandleResult();
  fWasActive = false;
  if (result == frOtherMode) {
    hide();
    return;
  }
  fFinishing = true;
  hide();
  deleteLater();
}

void TdlgColumnFilter::ShowFilter() {
  UpdateActions();
  show();
  raise();
  activateWindow();
  for (QWidget* child : fEditor->EditorPlace->findChildren<QWidget*>())
    if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(fEditor) && child->isEnabled()) {
      child->setFocus();
      break;
    }
}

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
  if (isActiveWindow())
    fWasActive = true;
  else if (fWasActive)
    CloseNonModal(fModalResult != frNone ? fModalResult : int(frCancel));
}

void TdlgColumnFilter::closeEvent(QCloseEvent* Event) {
  if (!fFinishing) {
    if (fModalResult == frNone) fModalResult = frCancel;
    Finish();
  }
  Event->accept();
}

}  // namespace windows
