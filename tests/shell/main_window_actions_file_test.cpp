// "Actions.xml" read back as the bytes on disk: the Windows-1251 declaration
// and text, the root with its product, the actions in the order of their
// codes with their roles, and a file that was there before kept but emptied.
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "rtl/code_page.h"
#include "rtl/xml_document.h"
#include "shell/main_window.h"

namespace shell {
namespace actions_file_test {

// Writes the action list to a temporary folder with WriteActionsFile and checks the result both as
// raw bytes and as a parsed document. The fixture builds context or browse actions, owns them and
// collects plain pointers to them in the list handed to the writer. Each test fills that list
// first, writes, and then reads the file back through Bytes.
QString S(const char* Text) { return QString::fromUtf8(Text); }

class ActionsFile : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
  controls::TVyxContextAction* Add(const char* Code, const char* Caption, controls::TVyxActionRoles Roles,
                                   bool Browse = false) {
    std::unique_ptr<controls::TVyxContextAction> action;
    if (Browse)
      action = std::make_unique<controls::TVyxBrowseAction>();
    else
      action = std::make_unique<controls::TVyxContextAction>();
    action->setObjectName(S(Code));
    action->setText(S(Caption));
    action->SetRoles(Roles);
    // The list gets a plain pointer before ownership moves to owned. The object itself stays where
    // it is, so the pointer is valid until the fixture is destroyed.
    actions << action.get();
    owned.push_back(std::move(action));
    // action is empty after the move, so the result is taken from the list. The downcast holds
    // because the entry just added is a context action or derived from one.
    return static_cast<controls::TVyxContextAction*>(actions.back());
  }

  QByteArray Bytes() const {
    QFile file(Path());
    // A file that cannot be opened gives empty bytes, so a missing file shows up as failed content
    // checks.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString Path() const { return folder.path() + S("/Actions.xml"); }

  QTemporaryDir folder;
  QList<QAction*> actions;
  std::vector<std::unique_ptr<QAction>> owned;
};

TEST_F(ActionsFile, WrittenInWindows1251WithActionsByCodeAndTheirRoles) {
  Add("Secs", "&Ценные бумаги", {controls::apTrader, controls::apTechAdmin}, true);
  Add("allTrades", "Все сделки", {});
  Add("BCMessages", "&Messages", {controls::apFfmsInspector, controls::apClearingAdmin});
  // A plain action is no context action and is left out.
  auto plain = std::make_unique<QAction>();
  plain->setObjectName(S("Quit"));
  // Listed but not put in owned: the local pointer keeps it alive through the write.
  actions << plain.get();

  ASSERT_TRUE(WriteActionsFile(Path(), S("Торговый терминал"), actions));
  const QByteArray bytes = Bytes();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")) << bytes.left(60).toStdString();
  // The literals here are UTF-8, so they are converted to the ANSI code page before being looked
  // for in the file's bytes.
  EXPECT_TRUE(bytes.contains(rtl::UnicodeToAnsi(S("Product=\"Торговый терминал\""))));
  EXPECT_TRUE(bytes.contains(rtl::UnicodeToAnsi(S("Description=\"&amp;Ценные бумаги\""))));

  rtl::XmlDocument document;
  document.LoadFromBytes(bytes);
  const rtl::XmlNode root = document.DocumentElement();
  EXPECT_EQ(root.Name(), S("Actions"));
  EXPECT_EQ(root.Attribute(S("Product")), S("Торговый терминал"));
  QStringList codes, roles;
  for (const rtl::XmlNode& element : root.Elements(S("Action"))) {
    codes << element.Attribute(S("Code"));
    roles << element.Attribute(S("VyxRoles"));
  }
  // The order ignores case: a comparison by character code would put "BCMessages" before
  // "allTrades".
  EXPECT_EQ(codes, QStringList({S("allTrades"), S("BCMessages"), S("Secs")}));
  // An action without roles is written as "*". Otherwise the names are joined with commas in
  // alphabetical order, so Trader and TechAdmin come out as "TechAdmin,Trader" although they were
  // given the other way round.
  EXPECT_EQ(roles, QStringList({S("*"), S("ClearAdmin,FsfrInspect"), S("TechAdmin,Trader")}));
}

TEST_F(ActionsFile, AnExistingListKeepsItsRootAndLosesItsOldActions) {
  {
    // The inner block closes the file, so its content is on disk before the writer opens it.
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
               "<Actions version=\"2.5\" Product=\"old\"><Action Code=\"Gone\"/><Note/></Actions>");
  }
  Add("Firms", "&Firms", {});
  ASSERT_TRUE(WriteActionsFile(Path(), S("new"), actions));
  rtl::XmlDocument document;
  document.LoadFromBytes(Bytes());
  const rtl::XmlNode root = document.DocumentElement();
  EXPECT_EQ(root.Attribute(S("version")), S("2.5"));
  EXPECT_EQ(root.Attribute(S("Product")), S("new"));
  // Both old children are gone, the Note as well as the Action, and only the new entry remains.
  ASSERT_EQ(root.ElementCount(), 1);
  EXPECT_EQ(root.Element(0).Attribute(S("Code")), S("Firms"));
}

TEST_F(ActionsFile, AFolderThatCannotBeWrittenIsReported) {
  Add("Firms", "&Firms", {});
  // The folder "missing" does not exist and the writer is not expected to create it; failure comes
  // back as false.
  EXPECT_FALSE(WriteActionsFile(folder.path() + S("/missing/Actions.xml"), S("p"), actions));
}

}  // namespace actions_file_test
}  // namespace shell
