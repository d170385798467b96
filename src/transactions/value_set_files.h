// The file of an external value set (broker references and the like) loaded
// into the store's shared table with a report to the user, by the value sets
// dialog when the user picks a file and by the main window at start for the
// sets marked for automatic loading. User-interface thread only; the reports
// and the questions about unknown client codes are modal.
#pragma once

#include <QString>

#include "marketdata/valuesets/value_sets.h"

class QWidget;

namespace marketdata {
class TExternalValueSet;
}
namespace table {
class TVyxStore;
}

namespace transactions {

// The translated name of the set's kind of file ("FileName" followed by the
// set's id text), the set's name by default.
QString ExternalFileKindName(const marketdata::TValueSet* Set);
// Asks the loader's questions in a confirmation over Owner, with Yes, No and
// the don't-ask-again box.
marketdata::TValueSetQuestion ValueSetQuestionFor(QWidget* Owner);

// Loads AFileName into ASet's table and reports: the statistics (always when
// AVerbose, otherwise when lines were refused) or the error. Afterwards the
// set's lists and defaults are cleared; broker references also empty the
// client-code set's whole list and board lists (its defaults stay). False
// when the load raised.
bool LoadExtValueSetFile(QWidget* AOwner, marketdata::TExternalValueSet* ASet, const QString& AFileName,
                         table::TVyxStore* AStore, bool AVerbose);

// At start: the file of each external set marked for automatic loading is
// loaded silently (only refused lines are reported).
void AutoLoadExternalValueSets(QWidget* Owner, marketdata::TValueSets* Sets, table::TVyxStore* Store);

}  // namespace transactions
