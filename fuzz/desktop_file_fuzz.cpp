// A desktop file from anywhere (an import, the switch "layout", a file handed
// round a team) read into a desktop of two boards with stub windows: any bytes
// must load without failing, leave the manager regular with every board
// holding an ordinary sheet, and what the desktop then writes must load again
// and write the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include "../tests/shell/desktop_manager_host_double.h"
#include "controls/actions/context_action.h"
#include "foundation/rights/access_manager.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "shell/desktop_manager.h"
#include "table/params.h"
#include "table_actions/context.h"

namespace {

// A window of the kind "Table" that reads and writes only its placement.
class FuzzWindow : public shell::ContextWindowStub {
public:
  using shell::ContextWindowStub::ContextWindowStub;
  ::windows::TBaseChildClass ChildClass() const override { return ::windows::ClassOf<FuzzWindow>(); }
  static QString LayoutName() { return QStringLiteral("Table"); }
};

class FuzzHost : public shell::DesktopManagerHostDouble {
public:
  FuzzHost() {
    fSecs = new shell::CodeContextAction(&fOwner);
    fSecs->setObjectName(QStringLiteral("Secs"));
  }
  controls::TVyxContextAction* FindContextAction(QObject*, const QString& Code) override {
    return Code == QLatin1String("Secs") ? fSecs : nullptr;
  }

private:
  QObject fOwner;
  controls::TVyxContextAction* fSecs;
};

QByteArray Written(shell::TMDIManager& Manager) {
  rtl::XmlDocument doc(QStringLiteral("Layout"));
  Manager.Save(doc.DocumentElement());
  return doc.SaveToBytes();
}

void Check(shell::TMDIManager& Manager, const char* What) {
  bool fine = Manager.Status() == shell::mdiRegular && !Manager.Snapping().Enabled() &&
              Manager.Snapping().KeepInside();
  for (int i = 0; i < Manager.Count(); ++i) fine = fine && Manager.GetItem(i)->Count() >= 2;
  if (fine) return;
  fprintf(stderr, "%s: the desktop was left unsound\n", What);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "desktop_file_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole run
  windows::TfrBaseChild::RegisterFactory(windows::ClassOf<FuzzWindow>());
  rtl::XmlDocument roles;
  roles.LoadFromText(QStringLiteral(R"(<RolePerms><Roles><Role Id="Trader"/></Roles><Groups/><Actions/></RolePerms>)"));
  foundation::AccessManager().LoadFromXML(&roles);
  foundation::AccessManager().SetupUserRole(1, 0, QStringLiteral("Trader"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const rtl::Exception&) {
    return 0;  // not XML: "Invalid desktop file format" before the desktop is touched
  }
  const rtl::XmlNode root = doc.DocumentElement();
  if (!root || root.Name().compare(QStringLiteral("Layout"), Qt::CaseInsensitive) != 0) return 0;

  static FuzzHost* host = [] {
    auto* made = new FuzzHost();  // lives for the whole run
    made->fForm.resize(800, 600);
    return made;
  }();
  shell::TMDIManager manager(nullptr, host, &host->fForm, table::TVyxMarketTypes{table::mktEquities, table::mktFO});
  host->Manager = &manager;
  manager.Snapping().SetEnabled(false);
  manager.Snapping().SetKeepInside(true);
  manager.Load(root, shell::mdiNormal);
  Check(manager, "first load");
  const QByteArray first = Written(manager);

  shell::TMDIManager again(nullptr, host, &host->fForm, table::TVyxMarketTypes{table::mktEquities, table::mktFO});
  host->Manager = &again;
  again.Snapping().SetEnabled(false);
  again.Snapping().SetKeepInside(true);
  rtl::XmlDocument written;
  written.LoadFromBytes(first);
  again.Load(written.DocumentElement(), shell::mdiNormal);
  Check(again, "second load");
  const QByteArray second = Written(again);
  if (first != second) {
    fprintf(stderr, "the written desktop reads back differently:\n%s\n---\n%s\n", first.constData(), second.constData());
    abort();
  }
  // A module's sheets joining what is there.
  again.Load(root, shell::mdiReplaceExisting);
  Check(again, "replace");
  host->Manager = nullptr;
  return 0;
}
