// A small menu bar for the key-map tests: a window owning its commands, a
// sub-menu, a separator, a hidden command, one without a hot key and one
// that a data module owns.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>

#include "forms/forms_test_helpers.h"
#include "foundation/application/data_modules.h"

namespace keymaptest {

// Widgets need the application before anything else is made.
struct WithApplication {
  WithApplication() { EnsureFormsApplication(); }
};

struct MenuFixture : WithApplication {
  QWidget Window;
  QMenuBar* Bar = new QMenuBar(&Window);
  std::unique_ptr<foundation::TDataModule> Module = std::make_unique<foundation::TDataModule>();
  QAction* Open = nullptr;
  QAction* ExportText = nullptr;
  QAction* Hidden = nullptr;
  QAction* NoKey = nullptr;
  QAction* Status = nullptr;
  QAction* ModuleCommand = nullptr;

  QAction* Add(QMenu* Menu, QObject* Owner, const char* Name, const char* Text, const QKeySequence& Key) {
    auto* action = new QAction(QString::fromUtf8(Text), Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setShortcut(Key);
    Menu->addAction(action);
    return action;
  }

  MenuFixture() {
    QMenu* file = Bar->addMenu(QStringLiteral("&File"));
    Open = Add(file, &Window, "FileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    QMenu* exports = file->addMenu(QStringLiteral("E&xport"));
    ExportText = Add(exports, &Window, "ExportText", "&Text", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    Hidden = Add(file, &Window, "Hidden", "Hidden", QKeySequence(Qt::CTRL | Qt::Key_H));
    Hidden->setVisible(false);
    NoKey = Add(file, &Window, "NoKey", "No &key", QKeySequence());
    QMenu* view = Bar->addMenu(QStringLiteral("&View"));
    Status = Add(view, &Window, "StatusBar", "&Status Bar", QKeySequence(Qt::Key_F9));
    ModuleCommand = Add(view, Module.get(), "ModuleCommand", "&Module && More", QKeySequence(Qt::ALT | Qt::Key_M));
  }
};

}  // namespace keymaptest
