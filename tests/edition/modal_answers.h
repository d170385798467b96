// Answers every modal dialog shown while it lives with the dialog's first
// result, keeping what each task dialog said ("instruction|content"), for
// the calculator tests whose calculations tell the user things.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>

#include "forms/task_dialog.h"

namespace edition::test {

class ModalAnswers {
public:
  ModalAnswers() {
    fPoll.setInterval(5);
    QObject::connect(&fPoll, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return;
      QString text;
      if (auto* task = qobject_cast<forms::TTaskDialog*>(dialog))
        text = task->MainInstruction()->toPlainText() + u'|' + task->ContentText()->toPlainText();
      Shown << text;
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(0);
    });
    fPoll.start();
  }
  QStringList Shown;

private:
  QTimer fPoll;
};

}  // namespace edition::test
