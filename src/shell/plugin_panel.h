// The plug-in kept with its status panel: a plug-in that asks the main window
// for a panel in the status bar stores itself with the panel, and a click on
// the panel calls the plug-in's click operation (PluginPanelClick). The panel
// holds the plug-in until the panel goes. User-interface thread only.
#pragma once

#include "rtl/ref.h"

class QWidget;

namespace shell {

// What a plug-in offers its status panel.
class IStatusPanelPlugin : public virtual rtl::IInterface {
public:
  virtual void Click(QWidget* Panel) = 0;
};

// Stores Plugin with Panel, in place of any stored before (none: removes it).
void StorePanelPlugin(QWidget* Panel, rtl::Ref<IStatusPanelPlugin> Plugin);
// The plug-in stored with Panel; none when there is none.
IStatusPanelPlugin* PanelPlugin(const QWidget* Panel);

}  // namespace shell
