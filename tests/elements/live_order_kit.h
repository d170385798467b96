// What the frames' tests on the simulated trading system share: the session's
// prompts, which keep each transaction's answer ("ok: " or "failed: " and the
// trading system's text) instead of showing it, and the completion of a
// transaction sent through the facade.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "connection/library/jobs.h"
#include "connection/session/session_prompts.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/recording_prompts.h"

namespace elementstest {

// The session's prompts, keeping each answer instead of showing it.
using AnswerPrompts = txtest::RecordingPrompts;

class Completion : public QObject {
public:
  void Done(QObject*, connection::TZarelJob* Job) {
    ++Calls;
    Success = Job && Job->Success();
    Text = Job ? Job->ErrorMsg() : QString();
  }
  int Calls = 0;
  bool Success = false;
  QString Text;
};

// The row of Table for Board (BOARDS by BOARDID), or for Board and Code
// (tables keyed by SECBOARD and SECCODE); nullptr when the store has none.
inline table::TVyxRecord* FindRow(table::TVyxStore* Store, const char* Table, const char* Board,
                                  const char* Code = nullptr) {
  table::TVyxTable* t = Store->Tables()->FindTable(QString::fromLatin1(Table));
  for (int i = 0; t && i < t->Records()->Count(); ++i) {
    table::TVyxRecord* row = t->Records()->GetRecord(i);
    const QString board = row->GetDataN(QString::fromLatin1(Code ? "SECBOARD" : "BOARDID")).ToString();
    if (board == QString::fromLatin1(Board) &&
        (!Code || row->GetDataN(QStringLiteral("SECCODE")).ToString() == QString::fromLatin1(Code)))
      return row;
  }
  return nullptr;
}

}  // namespace elementstest
