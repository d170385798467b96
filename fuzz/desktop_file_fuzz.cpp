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

class FuzzContext : public rtl::RefCounted, public table::IVyxContext {
public:
  explicit FuzzContext(QString Code) : fCode(std::move(Code)) {}
  QString GetCaption() override { return fCode; }
  table::TVyxMarketType GetMarket() override { return table::mktEquities; }
  table::TVyxParams* GetParams() override { return &fParams; }
  QString GetCode() override { return fCode; }
  int32_t GetHelpContext() override { return 0; }

private:
  QString fCode;
  table::TVyxParams fParams;
};

// A window of the kind "Table" that reads and writes only its placement.
class FuzzWindow : public windows::TfrBaseChild, public table::IVyxDisplay {
public:
  explicit FuzzWindow(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
  ::windows::TBaseChildClass ChildClass() const override { return ::windows::ClassOf<FuzzWindow>(); }
  static QString LayoutName() { return QStringLiteral("Table"); }
  QString LayoutCode() override { return fContext ? fContext->GetCode() : QString(); }
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override { fContext = Value; }
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }

private:
  rtl::Ref<table::IVyxContext> fContext;
};

class FuzzAction : public controls::TVyxContextAction {
public:
  using controls::TVyxContextAction::TVyxContextAction;
  rtl::Ref<table::IVyxContext> CreateContext() override {
    return rtl::Ref<table::IVyxContext>(new FuzzContext(objectName()));
  }
};

class FuzzHost : public shell::DesktopManagerHostDouble {
public:
  FuzzHost() {
    fSecs = new FuzzAction(&fOwner);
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
