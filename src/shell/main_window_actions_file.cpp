// "Actions.xml": the list of every context action of the program with its
// caption and the roles that may use it, for the people who write the role
// files. Written to the program's folder by the command that lists the
// actions; the file keeps its declaration (a new one is "windows-1251"), and
// its root's children are replaced each time.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "controls/actions/context_action.h"
#include "forms/task_dialog.h"
#include "foundation/application/action_lists.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"

namespace shell {

namespace {

// The role codes of the action's roles in role order; "*" for none.
QString RoleCodes(const controls::TVyxContextAction& Action) {
  QStringList codes;
  for (int role = controls::apTechAdmin; role <= controls::apFfmsInspector; ++role)
    if (Action.Roles().Contains(static_cast<controls::TVyxActionRole>(role)))
      codes << ActionRoleCode(static_cast<controls::TVyxActionRole>(role));
  return codes.isEmpty() ? QStringLiteral("*") : codes.join(u',');
}

void WriteActionElement(const rtl::XmlNode& Root, const controls::TVyxContextAction& Action) {
  rtl::XmlNode element = Root.AppendElement(QStringLiteral("Action"));
  element.SetAttribute(QStringLiteral("Code"), Action.objectName());
  element.SetAttribute(QStringLiteral("Description"), Action.text());
  element.SetAttribute(QStringLiteral("VyxRoles"), RoleCodes(Action));
}

}  // namespace

bool WriteActionsFile(const QString& Path, const QString& Product, const QList<QAction*>& Actions) {
  rtl::XmlDocument document;
  bool loaded = false;
  if (QFileInfo::exists(Path)) {
    try {
      document.LoadFromFile(Path);
      loaded = !document.DocumentElement().IsNull();
    } catch (const rtl::Exception&) {
      // An unreadable list is written anew.
      loaded = false;
    }
  }
  if (loaded) {
    rtl::XmlNode root = document.DocumentElement();
    for (const rtl::XmlNode& child : root.Elements()) root.RemoveChild(child);
  } else {
    document = rtl::XmlDocument(QStringLiteral("Actions"));
    document.DocumentElement().SetAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  }
  rtl::XmlNode root = document.DocumentElement();
  root.SetAttribute(QStringLiteral("Product"), Product);
  std::vector<controls::TVyxContextAction*> actions;
  for (QAction* action : Actions)
    if (auto* context = qobject_cast<controls::TVyxContextAction*>(action)) actions.push_back(context);
  std::stable_sort(actions.begin(), actions.end(), [](const QAction* A, const QAction* B) {
    return A->objectName().compare(B->objectName(), Qt::CaseInsensitive) < 0;
  });
  for (const controls::TVyxContextAction* action : actions) WriteActionElement(root, *action);
  try {
    document.SaveToFile(Path);
  } catch (const rtl::Exception&) {
    return false;
  }
  return true;
}

void TfmBaseMain::MakeActionsListExecute() {
  QList<QAction*> actions;
  if (FActionLists)
    for (int i = 0; i < FActionLists->Count(); ++i) actions += FActionLists->Item(i)->Actions();
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  const QString product = settings ? settings->ApplicationTitle() : QString();
  const QString path = QDir(foundation::ProgramFolder()).filePath(QStringLiteral("Actions.xml"));
  if (WriteActionsFile(path, product, actions))
    forms::TaskMessageDlgFor(this, QStringLiteral("Список успешно сохранён."), forms::mtInformation, {forms::mrOk}, 0,
                             forms::mrOk, nullptr, QString());
  else
    forms::TaskMessageDlgFor(this, QStringLiteral("Не удалось сохранить файл Actions.xml."), forms::mtError,
                             {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
}

}  // namespace shell
