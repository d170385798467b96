#include "windows/browse_setup.h"

#include "rtl/format.h"
#include "windows/base_browse.h"

namespace windows {
namespace {

// One value each for every dialog of the program's run.
QString& PageMemory() {
  static QString page;
  return page;
}
int gStyleIndex = 0;

}  // namespace

TdlgBrowseSetup::TdlgBrowseSetup() { setObjectName(QStringLiteral("dlgBrowseSetup")); }

TdlgBrowseSetup::~TdlgBrowseSetup() = default;

QString TdlgBrowseSetup::RememberedPageName() { return PageMemory(); }
void TdlgBrowseSetup::SetRememberedPageName(const QString& Value) { PageMemory() = Value; }
int TdlgBrowseSetup::RememberedStyleIndex() { return gStyleIndex; }
void TdlgBrowseSetup::SetRememberedStyleIndex(int Value) { gStyleIndex = Value; }

void TdlgBrowseSetup::SetDisplay(TfrBaseDisplay* Window) {
  TdlgDisplaySetup::SetDisplay(Window);
  fBrowser = qobject_cast<TfrBaseBrowse*>(Window);
  if (fBrowser && fBrowser->Context())
    SetCaption(rtl::Format(QStringLiteral("%s - %s"), Caption(), fBrowser->Context()->GetCaption()));
}

void TdlgBrowseSetup::FormShow() {
  TdlgDisplaySetup::FormShow();
  Reload();
}

void TdlgBrowseSetup::LoadPages() {
  TdlgDisplaySetup::LoadPages();
  LoadTitleOptions();
}

void TdlgBrowseSetup::ApplyPages() {}

}  // namespace windows
