/*
 * Checks the two hooks that the forms layer installs for exports. One turns a warning raised
 * during a spreadsheet export into a modal dialog, which a script armed beforehand answers; the
 * other supplies the layout versions read from an XML file. Both tests install the services
 * themselves before using them.
 */
#include "forms/export_services.h"

#include "forms/task_dialog.h"
#include "forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/export/excel_exporter.h"
#include "foundation/export/legacy_export.h"
#include "foundation/export/table_exporter.h"
#include "rtl/streams.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "vyx_test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(ExportServices, SpreadsheetWarningIsAWarningTaskDialogShownOnce) {
  EnsureFormsApplication();
  forms::InstallExportServices();
  table::VyxPtr<table::TVyxTable> table(new table::TVyxTable(QStringLiteral("Big")));
  table->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  // 65540 rows are four more than the 65536 named in the warning, just enough to raise it.
  for (int i = 0; i < 65540; ++i) table->Insert({rtl::Variant(i)});
  table::VyxPtr<table::TVyxView> view(table->Select(QString(), QString(), {}, true));
  int shown = 0;
  QString text;
  forms::TMsgDlgTypeEx kind = forms::mtCustom;
  std::function<void(QWidget*)> script = [&](QWidget* w) {
    auto* dialog = qobject_cast<forms::TTaskDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    ++shown;
    kind = dialog->Kind();
    text = dialog->MainInstruction()->toPlainText();
    ASSERT_EQ(dialog->Buttons().size(), 1u);
    QTest::keyClick(dialog, Qt::Key_Return);
  };
  // The script has to be armed before the export starts, because SaveToStream does not return
  // while the modal dialog is open.
  WhenModal(script);
  foundation::TVyxExcelExporter exporter(view.get());
  rtl::TMemoryStream stream;
  exporter.SaveToStream(&stream);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(kind, forms::mtWarning);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Excel document cannot contain more than 65536 rows."))) << text.toStdString();
}

TEST(ExportServices, EngineProfileIsOfferedTheLayoutVersions) {
  EnsureFormsApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("compatibility.xml"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<r><Tables><Table Name="A" Version="2.1"/><Table Name="B" Version="3.0"/></Tables></r>)");
  // Closing flushes the text to disk, so the reader finds a complete file.
  file.close();
  foundation::SetQelLayoutFileName(path);
  forms::InstallExportServices();
  ASSERT_TRUE(static_cast<bool>(foundation::OnGetQelCompatibilityVersions));
  EXPECT_EQ(foundation::OnGetQelCompatibilityVersions(), (QStringList{QStringLiteral("2.1"), QStringLiteral("3.0")}));
  // The file name is global, and the temporary folder disappears at the end of this test, so the
  // name is cleared first.
  foundation::SetQelLayoutFileName(QString());
}

}  // namespace
