// A plug-in's panel in the main window's status bar (TPluginStatusPanel), and
// the plug-in kept with its status panel: a plug-in that asks the main window
// for a panel in the status bar stores itself with the panel, and a click on
// the panel calls the plug-in's click operation (PluginPanelClick). The panel
// holds the plug-in until the panel goes. User-interface thread only.
#pragma once

#include <QWidget>

#include "rtl/ref.h"

class QFrame;
class QLabel;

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

// A borderless rectangle filling the panel less margins of 1, 2, 1 and 2
// (left, top, right, bottom), holding the plug-in's name centred, with its
// description as the hint. A click on the rectangle raises Clicked.
class TPluginStatusPanel : public QWidget {
  Q_OBJECT

public:
  TPluginStatusPanel(QWidget* Owner, const QString& Name, const QString& Description);

  QFrame* Rectangle() const { return fRectangle; }
  QLabel* Text() const { return fText; }

signals:
  void Clicked(TPluginStatusPanel* Panel);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QFrame* fRectangle;
  QLabel* fText;
};

}  // namespace shell
