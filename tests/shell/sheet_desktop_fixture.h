// A desktop for the sheet and window-list dialogs' tests: the desktop manager
// over the host double, offscreen, with named sheets and captioned windows
// opened on them.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "desktop_manager_host_double.h"
#include "forms/forms_test_helpers.h"
#include "shell/desktop_manager.h"

namespace shell {

class SheetTestWindow : public ContextWindowStub {
  VYX_CHILD_CLASS(SheetTestWindow)

public:
  using ContextWindowStub::ContextWindowStub;
  static QString LayoutName() { return QStringLiteral("SheetTestWindow"); }
};

// Limit messages are recorded instead of shown.
class QuietManager : public TMDIManager {
public:
  using TMDIManager::TMDIManager;
  QStringList Messages;

protected:
  void ShowLimitMessage(const QString& Text, const QString&) override { Messages << Text; }
};

class SheetDesktop : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    host = MakeHost();
    host->fForm.resize(900, 600);
    manager = std::make_unique<QuietManager>(nullptr, host.get(), &host->fForm,
                                             table::TVyxMarketTypes{table::mktEquities});
    host->Manager = manager.get();
    manager->Snapping().SetEnabled(false);
    manager->Empty();
  }
  void TearDown() override {
    manager.reset();
    host.reset();
  }
  virtual std::unique_ptr<DesktopManagerHostDouble> MakeHost() { return std::make_unique<DesktopManagerHostDouble>(); }

  TRKBoard* Board() { return manager->ActiveBoard(); }
  // Sheet 1 is renamed to the first name; the others are appended.
  void NameSheets(std::initializer_list<const char*> Names) {
    int i = 1;
    for (const char* name : Names) {
      if (i < Board()->Count()) Board()->GetItem(i)->SetCaption(QString::fromUtf8(name));
      else Board()->Append(QString::fromUtf8(name), -1, QString());
      ++i;
    }
  }
  // A window captioned Caption on sheet Sheet of the board (0: always on top).
  controls::TMDIFrame* Open(int Sheet, const QString& Caption) {
    const int before = Board()->Active();
    Board()->SetActive(Sheet == 0 ? 1 : Sheet);
    windows::TfrBaseChild* child =
        manager->AppendChild(windows::ClassOf<SheetTestWindow>(),
                             rtl::Ref<table::IVyxContext>(new CodeContext(Caption)).get(), rtl::XmlNode(), true);
    if (child == nullptr) return nullptr;
    child->SetCaption(Caption);
    child->Display();
    controls::TMDIFrame* frame = Board()->FindFrame(child);
    if (Sheet == 0 && frame) frame->SetLayer(Board()->GetItem(0));
    Board()->SetActive(before);
    return frame;
  }
  QStringList Captions(int Sheet) {
    QStringList out;
    const controls::TMDILayer* layer = Board()->GetItem(Sheet);
    for (int i = 0; layer && i < layer->Count(); ++i) out << layer->GetItem(i)->Caption();
    return out;
  }

  std::unique_ptr<DesktopManagerHostDouble> host;
  std::unique_ptr<QuietManager> manager;
};

}  // namespace shell
