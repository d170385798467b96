// The dialogs of a text import into a trading-system table, as task dialogs
// owned by the window that imports: the question whether to go on after a
// row error, the error of a failed file and the closing summary.
// User-interface thread only; each dialog is modal.
#pragma once

#include <QPointer>
#include <QString>

#include "marketdata/import/trading_system_import.h"

class QWidget;

namespace windows {

class TImportTaskDialogs final : public marketdata::IImportDialogs {
public:
  // PopupParent owns the dialogs; it may be nullptr or go away meanwhile.
  explicit TImportTaskDialogs(QWidget* PopupParent);

  bool AskContinue(const QString& Title, const QString& Text, bool& DontAskAgain) override;
  void ShowError(const QString& Title, const QString& Text) override;
  void ShowInformation(const QString& Title, const QString& Text) override;

private:
  QPointer<QWidget> fPopupParent;
};

}  // namespace windows
