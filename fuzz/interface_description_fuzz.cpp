// The interface description comes from the trading system: any bytes, read
// as structure version 1 and as version 3, must either load or raise
// EZynError, never crash, read out of the block or leak. A loaded description
// is walked whole (types, fields, data types, special fields) so that every
// link it holds is touched.
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/library/zyn_error.h"

#include <cstddef>
#include <cstdint>

using namespace marketdata;

namespace {

void Walk(const TZarelIface& Iface) {
  for (int i = 0; i < Iface.Types()->Count(); ++i) {
    const TZarelEnumType* type = Iface.Types()->GetEnumType(i);
    (void)type->VyxName();
    for (int j = 0; j < type->ConstCount(); ++j) (void)type->GetConst(j)->Id().size();
  }
  for (TZarelMessages* list : {Iface.Tables(), Iface.Transactions()}) {
    for (int i = 0; i < list->Count(); ++i) {
      const TZarelMessage* m = list->GetMessage(i);
      for (TZarelFields* fields : {m->Input(), m->Output()}) {
        (void)fields->SecsRefFields();
        for (int j = 0; j < fields->Count(); ++j) {
          const TZarelField* f = fields->GetField(j);
          (void)f->VyxDataType();
          (void)f->Precision();
          (void)f->Visibility();
          if (f->Enumeration()) (void)f->Enumeration()->Name();
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  for (int version : {1, 3}) {
    TZarelIface iface(nullptr, nullptr, nullptr, {});
    try {
      TZynBuf buf(Data, int64_t(Size));
      iface.LoadFromBuf(buf, version);
      Walk(iface);
    } catch (const EZynError&) {
      // Refused input: the reason is the message, nothing to check here.
    }
  }
  return 0;
}
