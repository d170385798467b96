// The session prompts of the live dialog tests: instead of showing a job's
// outcome, they keep it, in order, as "ok: reply" or "failed: text".
#pragma once

#include <QStringList>

#include "connection/session/session_prompts.h"

namespace txtest {

class RecordingPrompts : public connection::IConnectionPrompts {
public:
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport&) override { return 0; }
  bool TimeSyncFailed(const QString&) override { return false; }
  void JobAnswered(QWidget*, const QString&, bool Success, const QString& Details) override {
    Shown << (Success ? QStringLiteral("ok: ") : QStringLiteral("failed: ")) + Details;
  }
  void JobFailed(QWidget*, const QString&, const QString& Text, const QString&) override {
    Shown << QStringLiteral("failed: ") + Text;
  }
  void LoggingFolder(QWidget*, const QString&) override {}
  QStringList Shown;
};

}  // namespace txtest
