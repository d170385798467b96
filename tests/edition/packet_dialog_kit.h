// The order-packet dialog in the program tests: the one the main window
// opened, a page's rows executed with no questions asked, and the
// transactions of one name the simulated market was called with.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <chrono>

#include "connection/sim_library_helpers.h"
#include "transactions/packet_dialog.h"
#include "transactions/packet_execution.h"
#include "transactions/transactions_test_kit.h"

namespace edition::test {

// The parameter strings of every call of Trans in the library's log.
inline QStringList TransactionCalls(const QString& Log, const char* Trans) {
  QStringList calls;
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 4 || !fields[1].startsWith(QStringLiteral("ZynExecTrans"))) continue;
    if (fields[3].section(u' ', 0, 0) == QLatin1String(Trans)) calls << fields[3];
  }
  return calls;
}

inline transactions::TdlgOrderPacket* OpenPacketDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* packets = qobject_cast<transactions::TdlgOrderPacket*>(widget)) return packets;
  return nullptr;
}

// Runs the page's rows through the execution dialog, no questions asked;
// the rows that succeeded.
inline int ExecutePacketPage(connection::TIvraManager* Manager, transactions::TfrmBaseOrderPacket* Page) {
  transactions::TdlgExecutePacket run(nullptr, Manager, Page, true);
  run.AskConfirmation->setChecked(false);
  run.ValidateParams->setChecked(false);
  run.ShowSuccess->setChecked(false);
  txtest::ModalScript script;
  run.StartStopClick();
  EXPECT_TRUE(zyntest::WaitUntil([&] { return run.IsFinished(); }, std::chrono::seconds(10)));
  EXPECT_EQ(run.ErrorCount(), 0);
  return run.SuccessCount();
}

}  // namespace edition::test
