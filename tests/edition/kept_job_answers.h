// The session's answers to the program's transactions, kept instead of
// shown: the program shows each in a message, the edition's program tests
// have no one to show it to. Install one with connection::TScopedConnectionPrompts.
#pragma once

#include <QString>
#include <QStringList>

#include "connection/session/client.h"
#include "connection/session/session_prompts.h"

namespace edition::test {

class KeptJobAnswers : public connection::IConnectionPrompts {
public:
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport& Report) override {
    Answers << QStringLiteral("fatal: ") + Report.MainText;
    return connection::kFatalCloseResult;
  }
  bool TimeSyncFailed(const QString&) override { return false; }
  // The caption, then the trading system's text.
  void JobAnswered(QWidget*, const QString& Caption, bool Success, const QString& Text) override {
    Answers << (Success ? QStringLiteral("answered: ") : QStringLiteral("refused: ")) + Caption + Text;
  }
  void JobFailed(QWidget*, const QString& Title, const QString& Text, const QString&) override {
    Answers << QStringLiteral("failed: ") + Title + u' ' + Text;
  }
  void LoggingFolder(QWidget*, const QString&) override {}

  QStringList Answers;
};

}  // namespace edition::test
