// The main window as the desktop's windows and the feature modules see it:
// the main-window double of the layers below, plus a window manager on a
// real desktop of boards and sheets, an image list, named actions and a
// record of what the windows asked of it. Installs itself while it lives.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../foundation/main_window_double.h"
#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_system.h"
#include "rtl/xml_document.h"
#include "windows/desktop_host.h"

class DesktopHostDouble : public MainWindowDouble, public windows::IDesktopHost {
public:
  DesktopHostDouble() : fMainForm(new QObject()), fImages(new controls::TCustomImageList(fMainForm.get())) {
    fMainForm->setObjectName(QStringLiteral("fmMain"));
    windows::SetDesktopHost(this);
  }
  ~DesktopHostDouble() override { windows::SetDesktopHost(nullptr); }

  QObject* MainForm() override { return fMainForm.get(); }
  controls::TCustomImageList* Images() override { return fImages; }
  // Made on first request, owned by the main-form object, named as asked.
  QAction* MainAction(const QString& Name) override {
    auto it = fActions.find(Name);
    if (it != fActions.end()) return it->second;
    auto* action = new QAction(Name, fMainForm.get());
    action->setObjectName(Name);
    fActions.emplace(Name, action);
    return action;
  }
  connection::TIvraManager* IvraManager() override { return fIvraManager; }
  void FirmPositionsUpdate(QObject* Sender) override { fFirmPositionsUpdates.push_back(Sender); }

  controls::TMDISystem& Desktop() override { return fDesktop; }
  bool DesktopRegular() override { return fRegular; }
  table::TVyxMarketType BoardMarket(const controls::TMDIBoard* Board) override {
    const int index = Board ? fDesktop.IndexOf(Board) : fDesktop.Active();
    auto it = fMarkets.find(index);
    return it == fMarkets.end() ? table::mktNone : it->second;
  }
  void SwitchToMarket(table::TVyxMarketType Market) override { fSwitchedTo.push_back(Market); }
  bool SheetDeleted(const QString& ID) override { return fDeletedSheets.contains(ID, Qt::CaseInsensitive); }
  // Records the layout's root name, its board's "Active" and the mode; adds
  // nothing to the desktop.
  void LoadDesktopLayout(const rtl::XmlNode& Layout, windows::TLayoutMode Mode) override {
    fLoadedLayouts.push_back(
        {Layout.Name(), Layout.FirstChild(QStringLiteral("Board")).Attribute(QStringLiteral("Active")), Mode});
  }
  void DeleteSheet(controls::TMDILayer* Sheet) override { fDeletedLayers.push_back(Sheet); }
  void PopulateMoveToSheet(QMenu* Menu, controls::TMDIFrame*) override {
    Menu->clear();
    Menu->addAction(QStringLiteral("New Sheet"));
  }

  struct LoadedLayout {
    QString Root;
    QString BoardActive;
    windows::TLayoutMode Mode;
  };

  std::unique_ptr<QObject> fMainForm;
  controls::TCustomImageList* fImages;
  std::map<QString, QAction*> fActions;
  connection::TIvraManager* fIvraManager = nullptr;
  std::vector<QObject*> fFirmPositionsUpdates;
  controls::TMDISystem fDesktop;
  bool fRegular = true;
  std::map<int, table::TVyxMarketType> fMarkets;  // board index -> market
  std::vector<table::TVyxMarketType> fSwitchedTo;
  QStringList fDeletedSheets;
  std::vector<LoadedLayout> fLoadedLayouts;
  std::vector<controls::TMDILayer*> fDeletedLayers;
};
