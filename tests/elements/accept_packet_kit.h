// What the accept-packet dialog tests share: a dialog of the class opened
// over the selected rows of ORDERS as the main window opens it, with the
// packet kind, the number column ORDERNO and the table's caption "Orders".
#pragma once

#include <QString>
#include <memory>

#include "elements/packet_frames.h"
#include "table/params.h"
#include "transactions/packet_kinds.h"

namespace elementstest {

// Manager may be null (the store alone, without a session).
template <class T>
std::unique_ptr<T> OpenAcceptDialog(connection::TIvraManager* Manager, table::TVyxStore* Store,
                                    transactions::TOrderPacket* Kind, elements::TDealArray Deals,
                                    bool SingleSecurity) {
  std::unique_ptr<T> dialog(static_cast<T*>(transactions::CreateHBDialog(
      QString::fromLatin1(T::kClassName), nullptr, Manager, Store, nullptr, transactions::dmEnter)));
  dialog->SetOrderPacket(Kind);
  dialog->SetRecNoColumnName(QStringLiteral("ORDERNO"));
  dialog->SetSingleSecMode(SingleSecurity);
  dialog->SetDeals(std::move(Deals));
  table::TVyxParams shown;
  shown.Put(QStringLiteral("$TableId"), QStringLiteral("ORDERS"));
  shown.Put(QStringLiteral("$TableName"), QStringLiteral("Orders"));
  dialog->RestoreParams(&shown);
  return dialog;
}

}  // namespace elementstest
