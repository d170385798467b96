/*
 * Reads the file of an external value set into the store's table and tells the user how it went.
 * The automatic load at start uses the same loading function as a file picked by hand, only
 * without the verbose flag. The loader puts its questions through a callback that opens a
 * confirmation box. An ordinary failure becomes an error message and a false result, while
 * rtl::EAbort travels on to the caller. A scope guard clears the dependent lists on every way out,
 * so a caller has to read them again after a load.
 */
#include "transactions/value_set_files.h"

#include <QStringList>
#include <exception>

#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/valuesets/external_value_set.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/table.h"
#include "transactions/value_set_editor.h"

namespace transactions {

QString ExternalFileKindName(const marketdata::TValueSet* Set) {
  return foundation::Translator().Translate(QStringLiteral("ValueSetConsts"),
                                            QStringLiteral("FileName") + Set->IdAsText(), Set->Name());
}

marketdata::TValueSetQuestion ValueSetQuestionFor(QWidget* Owner) {
  return [Owner](const QString& Question, const QString& Explanation, bool& DontAsk) {
    // An empty question is answered with No and opens no box.
    if (Question.isEmpty()) return marketdata::kValueSetNo;
    return forms::TaskMessageDlgFor(Owner, Question, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0,
                                    forms::mrYes, &DontAsk, Explanation);
  };
}

bool LoadExtValueSetFile(QWidget* AOwner, marketdata::TExternalValueSet* ASet, const QString& AFileName,
                         table::TVyxStore* AStore, bool AVerbose) {
  bool result = true;
  // The set's lists and defaults never outlive a load, nor the client codes
  // the broker references replace.
  const rtl::ScopeGuard cleanup([&] {
    ASet->Cleanup();
    if (ASet->Id() != marketdata::vstBrokerRefs || ASet->Owner() == nullptr) return;
    if (marketdata::TValueSet* clients = ASet->Owner()->GetSet(marketdata::vstClientCodes)) {
      clients->ClearWholeList();
      clients->Clear(true);
    }
  });
  const QString kind = ExternalFileKindName(ASet);
  try {
    QString errors;
    const int read = ASet->LoadFromFile(ValueSetQuestionFor(AOwner), AFileName, AStore, errors);
    table::TVyxTable* tbl = AStore->Tables()->GetTable(ASet->TableName());
    const int loaded = tbl->Records()->Count();
    // With 100 read and 97 in the table the report appears even on a silent load, with the warning
    // icon; with 100 and 100 it appears only when AVerbose, as information.
    if (loaded < read || AVerbose) {
      const QString stats =
          rtl::Format(foundation::PluralizeAll(ValueSetText("ExtFileLoadStats"), {read, loaded}), read, loaded);
      forms::ExecuteTaskDialog(AOwner, rtl::Format(ValueSetText("ExtFileLoadResult"), kind, AFileName), errors,
                               {forms::mrClose}, QStringList(), nullptr, nullptr, stats, QString(),
                               loaded == read ? forms::mtInformation : forms::mtWarning, nullptr, 0, 0, nullptr);
    }
  } catch (const rtl::EAbort&) {
    // Stands before the general handler so that an abort leaves without an error box; the guard
    // above still runs.
    throw;
  } catch (const std::exception& error) {
    result = false;
    forms::TaskMessageDlgFor(AOwner, rtl::Format(ValueSetText("FileLoadError"), kind, AFileName), forms::mtError,
                             {forms::mrClose}, 0, 0, nullptr, rtl::ExceptionMessage(error));
  }
  return result;
}

void AutoLoadExternalValueSets(QWidget* Owner, marketdata::TValueSets* Sets, table::TVyxStore* Store) {
  for (int i = 0; i < Sets->Count(); ++i)
    if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(Sets->GetByIndex(i)))
      if (external->AutoLoad() && !external->FileName().isEmpty())
        LoadExtValueSetFile(Owner, external, external->FileName(), Store, false);
}

}  // namespace transactions
