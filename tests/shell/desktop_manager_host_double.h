// The main window as the desktop manager and its windows see it, for the
// shell's tests: the images, the go-to-window action and the desktop-host
// answers over the manager the test makes and hands it (Manager).
#pragma once

#include <QAction>
#include <QWidget>

#include "../foundation/main_window_double.h"
#include "controls/desktop/mdi_layer.h"
#include "shell/desktop_manager.h"
#include "windows/desktop_host.h"

namespace shell {

class DesktopManagerHostDouble : public MainWindowDouble, public IMDIManagerHost, public windows::IDesktopHost {
public:
  DesktopManagerHostDouble() : fImages(new controls::TCustomImageList(&fForm)) { windows::SetDesktopHost(this); }
  ~DesktopManagerHostDouble() override { windows::SetDesktopHost(nullptr); }

  // IMDIManagerHost
  controls::TVyxContextAction* FindContextAction(QObject*, const QString&) override { return nullptr; }
  controls::TCustomImageList* PageImages() override { return fImages; }
  QAction* GoToWindowAction() override { return &fGoTo; }
  controls::TCustomImageList* Images() override { return fImages; }
  int FirstSheetButtonIndex() override { return 1; }
  int PageImagesCount() override { return 0; }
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
  TMDIManager* Manager = nullptr;
};

}  // namespace shell
