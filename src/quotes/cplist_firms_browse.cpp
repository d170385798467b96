/*
 * Refreshes the firms grid of one list along with its window, and falls back to the action's own
 * caption when CPLISTID holds no usable list number.
 */
#include "quotes/cplist_firms_browse.h"

#include "controls/tablegrid/table_grid.h"
#include "table/params.h"
#include "table_actions/context.h"

namespace quotes {

void TfrQuoteCpListFirmsBrowse::RequestUpdate() {
  TfrBaseBrowse::RequestUpdate();
  // A list renamed or changed elsewhere shows at once.
  if (Grid()) Grid()->InvalidateData();
}

QString TfrQuoteCpListFirmsBrowse::BuildCaption(bool Full) {
  if (Full && Context()) {
    const table::TVyxParams* params = Context()->GetParams();
    const table::TVyxParam* list = params ? params->Find(QStringLiteral("CPLISTID")) : nullptr;
    bool number = false;
    const qlonglong id = list && !list->Value().IsNull() && !list->Value().IsEmpty()
                             ? list->Value().ToString().toLongLong(&number)
                             : -1;
    // A missing, null, empty or unparsable CPLISTID leaves number false and ends here like -1;
    // list number 0 still gets the full caption.
    if (!number || id < 0) {
      SetParamsPart(Context()->GetCaption());
      return TfrBaseBrowse::BuildCaption(false);
    }
  }
  return TfrBaseBrowse::BuildCaption(Full);
}

}  // namespace quotes
