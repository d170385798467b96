// The program's entry point. The main window arrives with the desktop shell;
// until then the program only says what it is.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DRUN Trade KV"));
  QMessageBox::information(nullptr, QStringLiteral("DRUN Trade KV"),
                           QStringLiteral("DRUN Trade KV: the main window is not built yet."));
  return 0;
}
