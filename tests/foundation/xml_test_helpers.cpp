/*
 * Turns text into documents and documents back into comparable text for tests, and has a saved
 * copy judged by xmllint.
 */
#include "xml_test_helpers.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace xml_test {

using rtl::XmlDocument;

XmlDocument Parse(const QString& Text) {
  XmlDocument doc;
  doc.LoadFromText(Text);
  return doc;
}

QString ElementText(const XmlDocument& Doc) {
  QString text = Doc.DocumentElement().Clone().Text().trimmed();
  // A declaration ends at the first newline. With no newline, indexOf gives -1 and mid(0) keeps
  // the whole text.
  if (text.startsWith(QLatin1String("<?xml"))) text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
  return text;
}

void ExpectWellFormed(const XmlDocument& Doc) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  if (xmllint.isEmpty()) {
    // The skip returns from this helper only, so the calling test runs on after it.
    GTEST_SKIP() << "xmllint is not installed; the outside well-formedness check is skipped";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("golden.xml"));
  Doc.SaveToFile(path);
  QProcess lint;
  lint.start(xmllint, {QStringLiteral("--noout"), path});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

}  // namespace xml_test
