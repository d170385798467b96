/*
 * Gives a feature module its action list, its translation and its link to the main window. The
 * link starts empty and is filled when irFormCreate arrives with the main form; from then on
 * action updates and questions about rights pass to the host. Before that, and once the main
 * window is destroyed, they get a neutral answer: no store, no rights, Handled untouched.
 */
#include "foundation/application/feature_module.h"

#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace foundation {

namespace {

// What a module owns is translated by the variables in its texts; the
// module itself from the sections of its classes.
void ExpandOwned(const TZarelTranslator& Translator, QObject* Owner) {
  for (QObject* child : Owner->children()) {
    Translator.ExpandClassVars(child);
    ExpandOwned(Translator, child);
  }
}

}  // namespace

QString ClassNameOf(const QObject* Object) {
  if (!Object) return QString();
  const QString name = QString::fromLatin1(Object->metaObject()->className());
  // Qt's meta-object gives the class name with its namespace: "foundation::TmdlAlerts" has its
  // last "::" at 10, and the text from 12 on is "TmdlAlerts".
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

QString ModuleNameOf(const QObject* Module) {
  const QString name = ClassNameOf(Module);
  return name.startsWith(QLatin1String("Tmdl"), Qt::CaseInsensitive) ? name.mid(4) : name;
}

TmdlBaseActions::TmdlBaseActions(QObject* Owner) : TDataModule(Owner), fActions(new TActionList(this)) {
  fActions->setObjectName(QStringLiteral("Actions"));
  fActions->OnUpdate = [this](QAction* Action, bool& Handled) { ActionsUpdate(Action, Handled); };
}

TmdlBaseActions::~TmdlBaseActions() { QObject::disconnect(fHostWatch); }

table::TVyxStore* TmdlBaseActions::MainStore() const { return fHost ? fHost->MainStore() : nullptr; }

void TmdlBaseActions::Loaded() { Localize(); }

void TmdlBaseActions::Localize() {
  const TZarelTranslator& translator = Translator();
  ExpandOwned(translator, this);
  translator.ExpandClassVars(this);
  translator.Localize(this, &TDataModule::staticMetaObject);
}

bool TmdlBaseActions::IsActionEnabled(const controls::TVyxContextAction*, bool& Handled) {
  Handled = false;
  return false;
}

QString TmdlBaseActions::GetModuleName() const { return ModuleNameOf(this); }

void TmdlBaseActions::HandleBroadcast(TBroadcast* Broadcast) {
  if (Broadcast->Reason() != irFormCreate) return;
  const auto* created = dynamic_cast<const TFormCreateBroadcast*>(Broadcast);
  QObject* mainForm = created ? created->MainForm() : nullptr;
  // The earlier watch goes first: otherwise, after a second irFormCreate, the end of the old main
  // window would clear the host taken from the new one.
  QObject::disconnect(fHostWatch);
  fHost = nullptr;
  if (mainForm) {
    // The host is not counted: the module forgets it when the main window goes.
    fHostWatch = connect(mainForm, &QObject::destroyed, this, [this] { fHost = nullptr; });
    fHost = dynamic_cast<IActionsModuleHost*>(mainForm);
  }
  if (!fHost) throw rtl::Exception(rtl::Format(kModuleHostMissing, ClassNameOf(this)));
}

void TmdlBaseActions::ActionsUpdate(QAction* Action, bool& Handled) {
  if (!fHost) return;
  // The lambda calls the virtual IsActionEnabled, so a subclass's verdict reaches the host without
  // the host knowing the class.
  fHost->ModuleActionUpdate(
      Action, [this](const controls::TVyxContextAction* A, bool& H) { return IsActionEnabled(A, H); }, Handled);
}

void TmdlBaseActions::VyxExecuteActionUpdate(QObject* Sender) {
  if (fHost) fHost->VyxExecuteActionUpdate(Sender);
}

bool TmdlBaseActions::IsAdministrator() const { return fHost && fHost->IsAdministrator(); }

bool TmdlBaseActions::ActionAccessible(QAction* Action) const { return fHost && fHost->ActionAccessible(Action); }

}  // namespace foundation
