// The import's questions and errors noted instead of shown, for the tests
// that load files into tables: every question is answered "go on".
#pragma once

#include <QString>
#include <QStringList>

#include "marketdata/import/trading_system_import.h"

namespace mdtest {

struct NotedImportDialogs : marketdata::IImportDialogs {
  bool AskContinue(const QString&, const QString& Text, bool&) override {
    Texts.append(Text);
    return true;
  }
  void ShowError(const QString&, const QString& Text) override { Texts.append(Text); }
  void ShowInformation(const QString&, const QString&) override {}
  QStringList Texts;
};

}  // namespace mdtest
