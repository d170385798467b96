// What a dialog sent to the simulated market: the transactions of the call
// log whose names a test watches ("NAME parameter-string", blanks shown as
// "_" so that padding reads in a failure), and OK pressed on a dialog with
// the one transaction it sent.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "connection/sim_library_helpers.h"
#include "transactions/transaction_dialog.h"

namespace edition::test {

inline QStringList SentTransactions(zyntest::SimLibrary& Sim, const QStringList& Names) {
  QStringList sent;
  for (const QString& line : Sim.CallLog().split(u'\n')) {
    QString args = line.section(u'\t', 3, 3);
    for (const QString& name : Names)
      if (args.startsWith(name + u' ')) {
        sent << args.replace(u' ', u'_');
        break;
      }
  }
  return sent;
}

// Presses OK, waits for the market's answer and gives the one transaction
// sent meanwhile; empty (and a failure) when there is not exactly one.
inline QString SendOne(transactions::TdlgBaseTransaction* Dialog, zyntest::SimLibrary& Sim, const QStringList& Names) {
  const int before = int(SentTransactions(Sim, Names).size());
  QPointer<transactions::TdlgBaseTransaction> alive(Dialog);
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Ok()->isEnabled());
  Dialog->OkClick();
  auto sent = [&] { return SentTransactions(Sim, Names).mid(before); };
  zyntest::WaitUntil([&] { return !sent().isEmpty() && (!alive || !alive->Executing()); });
  const QStringList got = sent();
  EXPECT_EQ(got.size(), 1) << got.join(u'\n').toStdString();
  return got.size() == 1 ? got.first() : QString();
}

}  // namespace edition::test
