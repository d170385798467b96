#include "shell/plugin_panel.h"

#include <QObject>
#include <QWidget>

namespace shell {

namespace {

const char* const kHolderName = "PluginPanelPlugin";

// A child of the panel, so that the plug-in is released with the panel.
class TPanelPluginHolder : public QObject {
public:
  TPanelPluginHolder(QWidget* Panel, rtl::Ref<IStatusPanelPlugin> aPlugin)
      : QObject(Panel), Plugin(std::move(aPlugin)) {
    setObjectName(QString::fromLatin1(kHolderName));
  }
  rtl::Ref<IStatusPanelPlugin> Plugin;
};

TPanelPluginHolder* HolderOf(const QWidget* Panel) {
  if (!Panel) return nullptr;
  return dynamic_cast<TPanelPluginHolder*>(
      Panel->findChild<QObject*>(QString::fromLatin1(kHolderName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void StorePanelPlugin(QWidget* Panel, rtl::Ref<IStatusPanelPlugin> Plugin) {
  if (!Panel) return;
  delete HolderOf(Panel);
  if (Plugin) new TPanelPluginHolder(Panel, std::move(Plugin));  // owned by the panel
}

IStatusPanelPlugin* PanelPlugin(const QWidget* Panel) {
  TPanelPluginHolder* holder = HolderOf(Panel);
  return holder ? holder->Plugin.get() : nullptr;
}

}  // namespace shell
