/*
 * Ties a plug-in's lifetime to a status bar panel and turns clicks on the panel's label or frame
 * into one signal. The plug-in reference sits in a named child object of the panel, so storing,
 * replacing and looking up all go through a search of the panel's direct children. The panel
 * widget itself does not use that store; code receiving Clicked has to fetch the plug-in with
 * PanelPlugin.
 */
#include "shell/plugin_panel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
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

// The name narrows the search and the dynamic_cast settles it: a direct child that merely shares
// the name gives null.
TPanelPluginHolder* HolderOf(const QWidget* Panel) {
  if (!Panel) return nullptr;
  return dynamic_cast<TPanelPluginHolder*>(
      Panel->findChild<QObject*>(QString::fromLatin1(kHolderName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void StorePanelPlugin(QWidget* Panel, rtl::Ref<IStatusPanelPlugin> Plugin) {
  if (!Panel) return;
  // The old holder goes first, since two children of one name would leave the lookup ambiguous;
  // deleting null does nothing.
  delete HolderOf(Panel);
  if (Plugin) new TPanelPluginHolder(Panel, std::move(Plugin));  // owned by the panel
}

IStatusPanelPlugin* PanelPlugin(const QWidget* Panel) {
  TPanelPluginHolder* holder = HolderOf(Panel);
  return holder ? holder->Plugin.get() : nullptr;
}

TPluginStatusPanel::TPluginStatusPanel(QWidget* Owner, const QString& Name, const QString& Description)
    : QWidget(Owner), fRectangle(new QFrame(this)), fText(new QLabel(Name, fRectangle)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(1, 2, 1, 2);
  outer->setSpacing(0);
  fRectangle->setFrameShape(QFrame::NoFrame);
  outer->addWidget(fRectangle);
  auto* inner = new QHBoxLayout(fRectangle);
  inner->setContentsMargins(0, 0, 0, 0);
  fText->setAlignment(Qt::AlignCenter);
  fText->setToolTip(Description);
  fRectangle->setToolTip(Description);
  inner->addWidget(fText);
  // The label covers the rectangle, so both report the click.
  fRectangle->installEventFilter(this);
  fText->installEventFilter(this);
}

bool TPluginStatusPanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    emit Clicked(this);
    // True ends the event here, so the label or frame does not handle the release as well.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace shell
