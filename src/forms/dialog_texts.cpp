/*
 * Seeds one shared catalogue with English captions on first use and answers lookups from it. The
 * button table serves twice: its keys and texts fill the catalogue, and its codes lead
 * ButtonCaptionOf to a key, so a new row covers both.
 */
#include "forms/dialog_texts.h"

#include "forms/base_form.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"

namespace forms {

namespace {

struct ButtonKey {
  int Code;
  const char* Key;
  const char* Text;
};

constexpr ButtonKey kButtonKeys[] = {
    {mrOk, "OKButton", "OK"},
    {mrCancel, "CancelButton", "Cancel"},
    {mrAbort, "AbortButton", "Abort"},
    {mrRetry, "RetryButton", "Retry"},
    {mrIgnore, "IgnoreButton", "Ignore"},
    {mrYes, "YesButton", "Yes"},
    {mrNo, "NoButton", "No"},
    {mrClose, "CloseButton", "Close"},
    {mrContinue, "ContinueButton", "&Continue"},
    {mrAll, "AllButton", "All"},
    {mrNoToAll, "NoToAllButton", "No to All"},
    {mrYesToAll, "YesToAllButton", "Yes to &All"},
};

}  // namespace

foundation::TConsts& DialogConsts() {
  // Built once, on the first call, and never freed, so references to it stay valid even while
  // other static objects are destroyed at exit.
  static foundation::TConsts* const consts = [] {
    auto* c = new foundation::TConsts(QStringLiteral("Dialog_Default_Constants"));
    for (const ButtonKey& b : kButtonKeys) c->SetValue(QString::fromLatin1(b.Key), QString::fromLatin1(b.Text));
    c->SetValue(QStringLiteral("More"), QStringLiteral("More options"));
    c->SetValue(QStringLiteral("Less"), QStringLiteral("Less options"));
    c->SetValue(QStringLiteral("IAgreed"), QStringLiteral("&I confirm the action"));
    c->SetValue(QStringLiteral("DontAsk"), QStringLiteral("&Don't ask again"));
    c->SetValue(QStringLiteral("DontShow"), QStringLiteral("&Don't show again"));
    c->SetValue(QStringLiteral("ClickHere"), QStringLiteral("Press F1 for help"));
    return c;
  }();
  return *consts;
}

QString DialogText(const QString& Key) { return DialogConsts().GetValue(Key); }

QString ButtonCaptionOf(int Code) {
  // Clearing the bit first lets 0x10000 + mrOk find "OKButton"; the hexadecimal fallback prints
  // the code without it too.
  Code &= ~0x10000;
  for (const ButtonKey& b : kButtonKeys)
    if (b.Code == Code) return DialogText(QString::fromLatin1(b.Key));
  return rtl::Format("0x%x", Code);
}

}  // namespace forms
