/*
 * Cuts both routes by which a descendant's events can reach the owner: Qt connections received by
 * the owner, and the callback members of three control families, which a disconnect does not
 * touch.
 */
#include "transactions/quiet_children.h"

#include <QWidget>

#include "controls/edit/gray_check_box.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"

namespace transactions {

void QuietenChildren(QWidget* Owner) {
  for (QWidget* child : Owner->findChildren<QWidget*>()) {
    // Lambdas connected with Owner as their context object are dropped too. Connections to other
    // receivers, such as a sibling control, stay in place.
    QObject::disconnect(child, nullptr, Owner, nullptr);
    if (auto* lookup = dynamic_cast<controls::TCustomVyxLookupCombo*>(child)) {
      lookup->OnChange = nullptr;
      lookup->OnDropDown = nullptr;
      lookup->OnCloseUp = nullptr;
      lookup->OnKeyDown = nullptr;
    } else if (auto* edit = dynamic_cast<controls::TCustomZarelNumberEdit*>(child)) {
      edit->OnChange = nullptr;
      edit->OnChangeTracking = nullptr;
      edit->OnTextChange = nullptr;
      edit->OnSpin = nullptr;
      edit->OnGetSpinOrigin = nullptr;
      edit->OnKeyDown = nullptr;
      edit->OnKeyPress = nullptr;
      edit->OnKeyUp = nullptr;
      edit->OnDragDrop = nullptr;
      edit->OnDragOver = nullptr;
    } else if (auto* box = dynamic_cast<controls::TCustomCheckBoxGray*>(child)) {
      box->OnChange = nullptr;
    }
  }
}

}  // namespace transactions
