// A stand-in main window for tests of the layers below the desktop shell:
// installs itself as the main-window services while it lives, with the real
// render images, a buy and a sell colour item, a behaviour set and a list of
// accessible actions the test sets.
#pragma once

#include <QAction>
#include <set>

#include "foundation/style/color_schemes.h"
#include "foundation/application/main_window_services.h"
#include "foundation/style/render_images.h"

class MainWindowDouble : public foundation::IMainWindowServices {
public:
  MainWindowDouble() {
    fBuy.SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    fSell.SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    foundation::SetMainWindowServices(this);
  }
  ~MainWindowDouble() override { foundation::SetMainWindowServices(nullptr); }
  MainWindowDouble(const MainWindowDouble&) = delete;
  MainWindowDouble& operator=(const MainWindowDouble&) = delete;

  bool ActionAccessible(QAction* Action) override { return fAccessible.count(Action) != 0; }
  foundation::TZarelColors* GetEntryColors(char16_t Kind) override {
    return Kind == u'B' ? &fBuy : Kind == u'S' ? &fSell : nullptr;
  }
  foundation::TInterfaceBehaviour GUIBehaviour() const override { return fBehaviour; }
  const foundation::TRenderImageList* RenderImages() const override {
    return fNoImages ? nullptr : &fImages.RenderImages();
  }

  foundation::TZarelColors fBuy, fSell;
  foundation::TInterfaceBehaviour fBehaviour;
  std::set<QAction*> fAccessible;
  bool fNoImages = false;

private:
  foundation::TmdlBaseMainFormImages fImages;
};
