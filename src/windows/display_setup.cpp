/*
 * Builds the properties dialog and carries title edits between its controls and the window's frame
 * header. Execute creates the dialog of the window's kind, binds the window and runs it modally;
 * showing asks the window for its pages, Reload fills them, and hiding with OK applies them before
 * they are let go. Edits are counted by MarkModified, and Apply does nothing while that count is
 * zero. A lock counter keeps the filling of controls from counting as edits and also lets page
 * changes through unasked.
 */
#include "windows/display_setup.h"

#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_frame.h"
#include "foundation/application/feature_module.h"
#include "foundation/settings/display_templates.h"
#include "foundation/text/string_list.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "windows/named_presets.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace windows {
namespace {

// The page control takes the height above the button bar, 520 - 41 = 479, and the bar starts at
// that same y. The groups on the page have fixed coordinates and do not follow these constants.
constexpr int kClientWidth = 608;
constexpr int kClientHeight = 520;
constexpr int kBottomHeight = 41;

// The assertion's place as the system's own reports name it.
constexpr const char* kSetupSource = "Core\\rkDisplaySetupDialog";
constexpr int kSetupSourceLine = 167;

QPushButton* MakeButton(QWidget* Owner, const char* Name, const QString& Text, const QRect& Bounds) {
  auto* button = new QPushButton(Text, Owner);  // owned by the panel
  button->setObjectName(QString::fromLatin1(Name));
  button->setGeometry(Bounds);
  // A push button in a dialog is auto-default unless told otherwise and would take Enter when
  // focused; switching that off leaves Enter to OK.
  button->setAutoDefault(false);
  return button;
}

// A button pressed runs its action; the action's state shows on the button.
QAction* MakeAction(QWidget* Owner, const char* Name, QPushButton* Button) {
  auto* action = new QAction(Button->text(), Owner);  // owned by the dialog
  action->setObjectName(QString::fromLatin1(Name));
  QObject::connect(Button, &QPushButton::clicked, action, [action] {
    if (action->isEnabled()) action->trigger();
  });
  // The signal also comes from setEnabled, so code disables the action and the button follows.
  QObject::connect(action, &QAction::changed, Button, [action, Button] { Button->setEnabled(action->isEnabled()); });
  return action;
}

}  // namespace

// ---- TZarelPageControl ------------------------------------------------------------------

TZarelPageControl::TZarelPageControl(QWidget* Parent) : QTabWidget(Parent) {
  setTabPosition(QTabWidget::North);
  connect(this, &QTabWidget::currentChanged, this, &TZarelPageControl::CurrentChanged);
}

// A page that is not in the control is ignored. The silent flag makes CurrentChanged accept the
// switch without calling the handler.
void TZarelPageControl::SetActivePage(QWidget* Page) {
  const int index = indexOf(Page);
  if (index < 0) return;
  fSilent = true;
  setCurrentIndex(index);
  fSilent = false;
  // Set here as well because no change signal comes when the page was already current.
  fActive = Page;
}

QWidget* TZarelPageControl::FindPage(const QString& Name) const {
  for (int i = 0; i < count(); ++i)
    if (widget(i)->objectName() == Name) return widget(i);
  return nullptr;
}

// The signal arrives after the switch, so fActive still names the page being left. Going from A to
// B, Index gives B while fActive is A; the handler is asked about A, and only a yes moves fActive
// to B.
void TZarelPageControl::CurrentChanged(int Index) {
  QWidget* page = Index >= 0 ? widget(Index) : nullptr;
  // A page removed or added changes the index without the user.
  if (fSilent || !fActive || indexOf(fActive) < 0 || page == fActive) {
    fActive = page;
    return;
  }
  bool allow = true;
  if (fOnChanging) fOnChanging(fActive, allow);
  if (allow) {
    fActive = page;
    return;
  }
  // Going back raises the same signal again; without the flag the handler would be asked about a
  // change the user did not make.
  fSilent = true;
  setCurrentWidget(fActive);
  fSilent = false;
}

// ---- TdlgDisplaySetup ---------------------------------------------------------------------

class TdlgDisplaySetup::Lock {
public:
  // A counter and not a flag, so with nested locks only the outermost one releases. The destructor
  // releases it also when filling a page throws.
  explicit Lock(TdlgDisplaySetup* Dialog) : fDialog(Dialog) { ++fDialog->fIsLocked; }
  ~Lock() { --fDialog->fIsLocked; }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

private:
  TdlgDisplaySetup* fDialog;
};

TdlgDisplaySetup::TdlgDisplaySetup() {
  setObjectName(QStringLiteral("dlgDisplaySetup"));
  SetCaption(tr("Properties"));
  resize(kClientWidth, kClientHeight);

  fClient = new TZarelPageControl(this);  // owned by the dialog
  fClient->setObjectName(QStringLiteral("Client"));
  fClient->setGeometry(0, 0, kClientWidth, kClientHeight - kBottomHeight);
  fClient->SetOnChanging([this](QWidget* Leaving, bool& Allow) { Allow = fIsLocked > 0 || CanLeavePage(Leaving); });

  fStyles = new QWidget;  // owned by the page control below
  fStyles->setObjectName(QStringLiteral("Styles"));
  fClient->addTab(fStyles, tr("Appearance"));

  fTitle = new QGroupBox(tr(" Title "), fStyles);  // owned by the page
  fTitle->setObjectName(QStringLiteral("Title"));
  fTitle->setGeometry(8, 8, 160, 104);
  fTitleShow = new QCheckBox(tr("Show title"), fTitle);  // owned by the group
  fTitleShow->setObjectName(QStringLiteral("TitleShow"));
  fTitleShow->setGeometry(10, 20, 140, 17);
  fTitleTop = new QRadioButton(tr("Top"), fTitle);  // owned by the group
  fTitleTop->setObjectName(QStringLiteral("TitleTop"));
  fTitleTop->setGeometry(26, 41, 60, 17);
  fTitleTop->setChecked(true);
  fTitleTop->setEnabled(false);
  fTitleLeft = new QRadioButton(tr("Left"), fTitle);  // owned by the group
  fTitleLeft->setObjectName(QStringLiteral("TitleLeft"));
  fTitleLeft->setGeometry(90, 41, 60, 17);
  fTitleLeft->setEnabled(false);
  fTitleTiny = new QCheckBox(tr("Tiny"), fTitle);  // owned by the group
  fTitleTiny->setObjectName(QStringLiteral("TitleTiny"));
  fTitleTiny->setGeometry(26, 62, 120, 17);
  fTitleTiny->setEnabled(false);
  // Connected to clicked, which setChecked does not emit, so filling the controls from code does
  // not run the handler; LoadTitleOptions calls it itself.
  for (QAbstractButton* box : {static_cast<QAbstractButton*>(fTitleShow), static_cast<QAbstractButton*>(fTitleTop),
                               static_cast<QAbstractButton*>(fTitleLeft), static_cast<QAbstractButton*>(fTitleTiny)})
    connect(box, &QAbstractButton::clicked, this, [this, box] { TitleTopClick(box); });

  fPreview = new QFrame(fStyles);  // owned by the page
  fPreview->setObjectName(QStringLiteral("Preview"));
  fPreview->setFrameShape(QFrame::Box);
  fPreview->setGeometry(176, 8, 416, 104);
  fPreviewPane = new controls::TCaptionPanel(fPreview);  // owned by the preview
  fPreviewPane->setObjectName(QStringLiteral("PreviewPane"));
  fPreviewPane->SetCaption(tr("Demo"));
  fPreviewPane->Header().SetButtons(controls::THeaderButtons(controls::THeaderButton::hbClose) |
                                    controls::THeaderButton::hbMaximize |
                                    controls::THeaderButton::hbMinimize);
  fPreviewPane->setGeometry(fPreview->rect().adjusted(4, 4, -4, -4));

  fColors = new QGroupBox(tr(" Fonts and colors "), fStyles);  // owned by the page
  fColors->setObjectName(QStringLiteral("Colors"));
  fColors->setGeometry(8, 120, 584, 326);

  fBottom = new QWidget(this);  // owned by the dialog
  fBottom->setObjectName(QStringLiteral("Bottom"));
  fBottom->setGeometry(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight);
  fBtSave = MakeButton(fBottom, "btSave", tr("Save Settings as Template..."), QRect(8, 8, 180, 25));
  fBtLoad = MakeButton(fBottom, "btLoad", tr("Load..."), QRect(196, 8, 75, 25));
  // The three right-hand buttons are 75 wide with gaps of 8: OK at 359, Cancel at 442, Apply at
  // 525, which ends at 600 and leaves a margin of 8.
  fOK = MakeButton(fBottom, "OK", tr("OK"), QRect(kClientWidth - 249, 8, 75, 25));
  fOK->setDefault(true);
  SetModalResult(fOK, forms::mrOk);
  fCancel = MakeButton(fBottom, "Cancel", tr("Cancel"), QRect(kClientWidth - 166, 8, 75, 25));
  SetModalResult(fCancel, forms::mrCancel);
  SetCancelButton(fCancel);
  fBtApply = MakeButton(fBottom, "btApply", tr("Apply"), QRect(kClientWidth - 83, 8, 75, 25));
  fSave = MakeAction(this, "Save", fBtSave);
  fLoad = MakeAction(this, "Load", fBtLoad);
  fApply = MakeAction(this, "Apply", fBtApply);
  connect(fSave, &QAction::triggered, this, [this] { LoadExecute(fSave); });
  connect(fLoad, &QAction::triggered, this, [this] { LoadExecute(fLoad); });
  connect(fApply, &QAction::triggered, this, [this] { ApplyExecute(); });
}

// Covers a dialog destroyed without FormHide having run. The child widgets still exist here, as Qt
// deletes them later, in the base destructor.
TdlgDisplaySetup::~TdlgDisplaySetup() { DropSheets(); }

void TdlgDisplaySetup::Execute(TfrBaseChild* Window, const QString& PageName) {
  auto* display = qobject_cast<TfrBaseDisplay*>(Window);
  if (!display) return;
  const TdlgDisplaySetupClass setupClass = display->GetSetupClass();
  if (!setupClass)
    rtl::RaiseAssertion(kSetupSource, kSetupSourceLine,
                        rtl::Format(tr("It's time to implement setup dialog for %s"),
                                    foundation::ClassNameOf(display)));
  // The display must be bound before exec, because FormShow asks it for its pages.
  std::unique_ptr<TdlgDisplaySetup> dialog = setupClass();
  dialog->SetDisplay(display);
  dialog->fPageName = PageName;
  dialog->exec();
  // Remembered after Cancel as well as after OK; the dialog object is still alive here, so its
  // controls can be read.
  dialog->SetRememberedPageName(dialog->ActivePageName());
  dialog->SetRememberedStyleIndex(dialog->StyleIndex());
}

// Name becomes the object name by which FindPage and the remembered page find the sheet, so it
// should be unique and stable. The layout makes Frame a child of the sheet; without a Frame the
// page stays empty.
void TdlgDisplaySetup::AddSheet(const QString& Name, const QString& Caption, QWidget* Frame) {
  auto* sheet = new QWidget;  // owned by the page control below
  sheet->setObjectName(Name);
  fClient->addTab(sheet, Caption);
  auto* layout = new QVBoxLayout(sheet);  // owned by the sheet
  layout->setContentsMargins(0, 0, 0, 0);
  if (!Frame) return;
  layout->addWidget(Frame);
  if (auto* frame = qobject_cast<forms::TfrBase*>(Frame)) frame->Localize();
}

// Bits accumulate while the count grows with each call: a title edit (1) and then a sheet edit (4)
// give a count of 2 and bits 5.
void TdlgDisplaySetup::MarkModified(uint32_t Bits) {
  if (fIsLocked > 0) return;
  ++fChangeNo;
  fModified |= Bits;
}

QString TdlgDisplaySetup::ActivePageName() const {
  QWidget* page = fClient->currentWidget();
  return page ? page->objectName() : QString();
}

int TdlgDisplaySetup::StyleIndex() const { return -1; }

void TdlgDisplaySetup::SelectStyleIndex(int Index) {}

void TdlgDisplaySetup::FormShow() {
  forms::TdlgBase::FormShow();
  FirstTime = true;
  // The flag keeps a repeated show from adding the pages twice; DropSheets clears it, so a show
  // after a hide adds them again.
  if (fDisplay && !fSheetsMade) {
    fSheetsMade = true;
    fDisplay->MakePropertySheets(this);
  }
}

void TdlgDisplaySetup::FormHide() {
  // Must come before DropSheets, since Apply has the window save the pages that DropSheets then
  // lets go.
  if (result() == forms::mrOk) Apply();
  DropSheets();
  forms::TdlgBase::FormHide();
}

void TdlgDisplaySetup::DropSheets() {
  if (!fSheetsMade) return;
  // Cleared before the call, so the destructor, coming after FormHide, does not drop the pages a
  // second time.
  fSheetsMade = false;
  if (fDisplay) fDisplay->DropPropertySheets();
}

// Refills from the window's state, so edits not yet applied are lost; ApplyExecute applies first
// for that reason.
void TdlgDisplaySetup::Reload() {
  {
    Lock lock(this);
    LoadPages();
    if (fDisplay) fDisplay->InitPropertySheets();
    // Only the first load after a show picks a page, so Apply leaves the user where they are. A
    // requested name replaces the remembered one; if no page has that name, the current page
    // stays.
    if (FirstTime) {
      FirstTime = false;
      if (!fPageName.isEmpty()) SetRememberedPageName(fPageName);
      if (QWidget* page = fClient->FindPage(RememberedPageName())) fClient->SetActivePage(page);
      SelectStyleIndex(RememberedStyleIndex());
    }
  }
  fChangeNo = 0;
  fModified = 0;
}

void TdlgDisplaySetup::LoadPages() { UpdateTemplateActions(); }

// Call it with the lock held, as LoadPages is when Reload runs it; otherwise the closing
// TitleTopClick would count the load as an edit.
void TdlgDisplaySetup::LoadTitleOptions() {
  controls::TMDIFrame* frame = fDisplay ? fDisplay->Frame() : nullptr;
  if (!frame) {
    fTitleShow->setEnabled(false);
  } else {
    const controls::TPanelHeader& header = frame->Header();
    fTitleShow->setEnabled(true);
    // Qt refuses to uncheck the checked button of an exclusive pair. For a left header the first
    // call therefore changes nothing while Top is checked, and checking Left on the next line
    // clears Top.
    fTitleTop->setChecked(header.Position() == controls::THeaderPosition::hpTop);
    fTitleLeft->setChecked(header.Position() == controls::THeaderPosition::hpLeft);
    fTitleShow->setChecked(header.Visible());
    fTitleTiny->setChecked(header.TinySize());
  }
  TitleTopClick(fTitleShow);
}

void TdlgDisplaySetup::TitleTopClick(QObject* Sender) {
  // Only the Show box decides whether the other options are enabled; a click on one of those just
  // refreshes the preview and counts as an edit.
  if (Sender == fTitleShow) {
    const bool on = fTitleShow->isChecked();
    fTitleTop->setEnabled(on);
    fTitleLeft->setEnabled(on);
    fTitleTiny->setEnabled(on);
  }
  ShowTitlePreview();
  if (fIsLocked == 0) MarkModified(kModTitle);
}

void TdlgDisplaySetup::ShowTitlePreview() {
  controls::TPanelHeader& header = fPreviewPane->Header();
  header.BeginUpdate();
  header.SetTinySize(fTitleTiny->isChecked());
  header.SetVisible(fTitleShow->isChecked());
  header.SetPosition(fTitleLeft->isChecked() ? controls::THeaderPosition::hpLeft : controls::THeaderPosition::hpTop);
  header.EndUpdate();
}

bool TdlgDisplaySetup::HasChanges() const { return fChangeNo > 0; }

// Any counted change writes all three title options, whichever bits are set.
void TdlgDisplaySetup::Apply() {
  if (!HasChanges()) return;
  if (controls::TMDIFrame* frame = fDisplay ? fDisplay->Frame() : nullptr) {
    controls::TPanelHeader& header = frame->Header();
    header.BeginUpdate();
    header.SetTinySize(fTitleTiny->isChecked());
    header.SetVisible(fTitleShow->isChecked());
    header.SetPosition(fTitleLeft->isChecked() ? controls::THeaderPosition::hpLeft
                                               : controls::THeaderPosition::hpTop);
    header.EndUpdate();
  }
  ApplyPages();
  if (fDisplay) fDisplay->SavePropertySheets();
  // Only the count is reset; the bits in fModified stay until the next Reload.
  fChangeNo = 0;
}

void TdlgDisplaySetup::ApplyExecute() {
  SetRememberedStyleIndex(StyleIndex());
  Apply();
  Reload();
}

bool TdlgDisplaySetup::CanLeavePage(QWidget* Leaving) { return !fDisplay || fDisplay->CanSwitchFromSheet(Leaving); }

// Without a window or a template storage the answer stays false and Load is disabled.
void TdlgDisplaySetup::UpdateTemplateActions() {
  bool any = false;
  if (fDisplay) {
    if (foundation::TZarelTemplates* storage = fDisplay->TemplatesStorage()) {
      foundation::StringList names;
      int defaultIndex = -1;
      storage->Enum(fDisplay->ChildClass()->LayoutName(), fDisplay->LayoutCode(), names, defaultIndex);
      any = names.Count() > 0;
    }
  }
  fLoad->setEnabled(any);
}

// Both template actions arrive here, and Sender alone tells saving from choosing.
void TdlgDisplaySetup::LoadExecute(QObject* Sender) {
  if (!fDisplay) return;
  std::unique_ptr<TdlgDisplayTemplates> templates = forms::CreateForm<TdlgDisplayTemplates>();
  templates->SetSaveMode(Sender == fSave);
  templates->SetDisplay(fDisplay);
  TdlgDisplayTemplates* dialog = templates.get();
  templates->SetOnSelect([this, dialog](QObject*, const QString&) {
    fReloadStyles = true;
    {
      // Clears the flag even if Reload throws, and before the templates dialog is closed.
      rtl::ScopeGuard clear([this] { fReloadStyles = false; });
      Reload();
    }
    dialog->done(forms::mrOk);
  });
  templates->exec();
  // Checked however the dialog was closed, because the set of templates may have changed: the
  // popups for this layout code are refreshed, and Load is enabled or disabled anew.
  if (templates->Modified()) {
    TfrBaseDisplay::UpdateAllPopups(fDisplay->LayoutCode(), TPopupParts{ppTemplates});
    UpdateTemplateActions();
  }
}

}  // namespace windows
