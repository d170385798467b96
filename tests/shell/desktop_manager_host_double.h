// The main window as the desktop manager and its windows see it, for the
// shell's tests: the images, the go-to-window action and the desktop-host
// answers over the manager the test makes and hands it (Manager).
#pragma once

#include <QAction>
#include <QWidget>

#include "../foundation/main_window_double.h"
#include "controls/actions/context_action.h"
#include "controls/desktop/mdi_layer.h"
#include "shell/desktop_manager.h"
#include "table/params.h"
#include "table_actions/context.h"
#include "windows/base_child.h"
#include "windows/desktop_host.h"

namespace shell {

// A context named by its code: caption and code are the code, the market equities.
class CodeContext : public rtl::RefCounted, public table::IVyxContext {
public:
  explicit CodeContext(QString Code) : fCode(std::move(Code)) {}
  QString GetCaption() override { return fCode; }
  table::TVyxMarketType GetMarket() override { return table::mktEquities; }
  // The pointer is to a member, so it stays good only while the context lives, and the caller must
  // not delete it.
  table::TVyxParams* GetParams() override { return &fParams; }
  QString GetCode() override { return fCode; }
  int32_t GetHelpContext() override { return 0; }

private:
  QString fCode;
  table::TVyxParams fParams;
};

// The context action of a code (its object name) that makes a CodeContext.
class CodeContextAction : public controls::TVyxContextAction {
public:
  using controls::TVyxContextAction::TVyxContextAction;
  // The name is read at the call: each call makes a fresh context from the action's object name at
  // that moment, and contexts made earlier keep the code they got.
  rtl::Ref<table::IVyxContext> CreateContext() override {
    return rtl::Ref<table::IVyxContext>(new CodeContext(objectName()));
  }
};

// A window that shows a context and nothing else; its code is the context's.
class ContextWindowStub : public windows::TfrBaseChild, public table::IVyxDisplay {
public:
  explicit ContextWindowStub(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
  QString LayoutCode() override { return fContext ? fContext->GetCode() : QString(); }
  // Counting does nothing here, so holding a reference to the window as an IVyxDisplay does not
  // keep it alive, and dropping the last one does not delete it.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override { fContext = Value; }
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }

private:
  rtl::Ref<table::IVyxContext> fContext;
};

// Installs itself as the desktop host for as long as it lives and forwards most sheet and market
// questions to Manager. The destructor leaves no host installed, whichever was set last, so two of
// these should not overlap.
class DesktopManagerHostDouble : public MainWindowDouble, public IMDIManagerHost, public windows::IDesktopHost {
public:
  // The form is declared before the image list, so it is already built when the list is given its
  // address.
  DesktopManagerHostDouble() : fImages(new controls::TCustomImageList(&fForm)) { windows::SetDesktopHost(this); }
  ~DesktopManagerHostDouble() override { windows::SetDesktopHost(nullptr); }

  // IMDIManagerHost
  controls::TVyxContextAction* FindContextAction(QObject*, const QString&) override { return nullptr; }
  controls::TCustomImageList* PageImages() override { return fImages; }
  QAction* GoToWindowAction() override { return &fGoTo; }
  controls::TCustomImageList* Images() override { return fImages; }
  // Sheet buttons start after one leading toolbar action; the sheet button test puts "Back" at
  // position 0 for this reason.
  int FirstSheetButtonIndex() override { return 1; }
  int PageImagesCount() override { return 0; }
  // Icon numbers and image indexes are the same here, so icon 0 is the first image added to the
  // list.
  int IndexToIcon(int Index) override { return Index; }
  int IconToIndex(int Icon) override { return Icon; }
  QWidget* MainForm() override { return &fForm; }
  rtl::XmlNode FindTemplate(const QString&, const QString&) override { return {}; }
  bool ShowLayerCaptions() override { return fShowLayerCaptions; }
  void SetShowLayerCaptions(bool Value) override { fShowLayerCaptions = Value; }
  bool fShowLayerCaptions = true;

  // windows::IDesktopHost
  QAction* MainAction(const QString&) override { return nullptr; }
  connection::TIvraManager* IvraManager() override { return nullptr; }
  void FirmPositionsUpdate(QObject*) override {}
  controls::TMDISystem& Desktop() override { return *Manager; }
  bool DesktopRegular() override { return Manager->Status() == mdiRegular; }
  table::TVyxMarketType BoardMarket(const controls::TMDIBoard* Board) override {
    // A null Board means the active one. The cast gives null both for no board at all and for a
    // board of another type, and either case ends as mktNone.
    const auto* board = dynamic_cast<const TRKBoard*>(Board ? Board : Manager->ActiveBoard());
    return board ? board->Market() : table::mktNone;
  }
  void SwitchToMarket(table::TVyxMarketType Market) override { Manager->SwitchToMarket(Market); }
  bool SheetDeleted(const QString& ID) override { return Manager->IsDeletedLayer(ID); }
  void LoadDesktopLayout(const rtl::XmlNode&, windows::TLayoutMode) override {}
  void DeleteSheet(controls::TMDILayer* Sheet) override { Manager->DeleteLayer(Sheet); }
  void PopulateMoveToSheet(QMenu*, controls::TMDIFrame*) override {}

  QWidget fForm;
  controls::TCustomImageList* fImages;
  QAction fGoTo{QStringLiteral("&Go to Window...")};
  // Not owned. The test sets it after building the manager, and Desktop, DesktopRegular and the
  // sheet calls dereference it unchecked, so it must be set before a window asks.
  TMDIManager* Manager = nullptr;
};

}  // namespace shell
