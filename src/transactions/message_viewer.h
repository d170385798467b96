// The message viewer: one message of the exchange's message table at a time,
// its slices joined into one text, with Back and Next stepping over the
// following slices of a long message, Reply to its sender and Forward of its
// text. One viewer exists at a time (Instance); the main window reaches it
// and supplies what it needs through IMessageViewerHost. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "transactions/message_slices.h"
#include "transactions/record_viewer.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace table {
class TVyxParams;
}

namespace transactions {

// What the viewer asks of the main window.
class IMessageViewerHost {
public:
  virtual ~IMessageViewerHost() = default;
  // Opens the send dialog filled from Params (TOUSER of a reply, MESSAGE of a forward).
  virtual void SendBCMessage(const table::TVyxParams& Params) = 0;
  // The main window's action that opens the viewer: off while it shows.
  virtual void SetMessageViewEnabled(bool Enabled) = 0;
  // Where a message shown is reported handled; both may be nullptr.
  virtual foundation::ISignalManager* MessageSignals() = 0;
  virtual controls::TVyxBrowseAction* MessagesAction() = 0;
};

class TdlgViewMessage : public TdlgViewRecord {
  Q_OBJECT

public:
  TdlgViewMessage();
  ~TdlgViewMessage() override;

  // The viewer that exists, or a new one owned by Owner (the main window).
  static TdlgViewMessage* Instance(QWidget* Owner);
  // Borrowed; nullptr leaves Reply and Forward without effect.
  static void SetHost(IMessageViewerHost* Host);

  QString GetSender(table::TVyxRecord* Row) const;
  QString GetTarget(table::TVyxRecord* Row) const;

  const TMessageAggregator& Aggregator() const { return *fAggregator; }
  QString SentTimePrompt() const { return FSentTimePrompt; }
  QString ToAllPrompt() const { return fToAllPrompt; }
  QString ToExchangePrompt() const { return fToExchangePrompt; }

  QLabel* SenderText() const { return fSender; }
  QLabel* ReaderText() const { return fReader; }
  QLabel* TimeCaption() const { return fTimeCaption; }
  QLabel* TimeText() const { return fTime; }
  QLabel* Urgency() const { return fUrgency; }
  QPlainTextEdit* Memo() const { return fMemo; }
  QCheckBox* WordWrap() const { return fWordWrap; }
  QPushButton* Reply() const { return fReply; }
  QPushButton* Forward() const { return fForward; }

  void WordWrapClick();
  void ReplyClick();
  void ForwardClick();

protected:
  // Back and Next stop only on first slices and whole messages.
  int NextIndex(int Index) override;
  int PrevIndex(int Index) override;
  void Refresh() override;
  void AfterDisplay(table::TVyxRecord* Row) override;

  void FormCreate() override;
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::unique_ptr<TMessageAggregator> fAggregator;
  QString FSentTimePrompt;
  QString FRecvTimePrompt;
  QString fToAllPrompt;
  QString fToExchangePrompt;

  QLabel* fMailImage;
  QLabel* fSenderCaption;
  QLabel* fReaderCaption;
  QLabel* fTimeCaption;
  QLabel* fSender;
  QLabel* fReader;
  QLabel* fTime;
  QLabel* fUrgency;
  QPlainTextEdit* fMemo;
  QCheckBox* fWordWrap;
  QPushButton* fReply;
  QPushButton* fForward;
};

}  // namespace transactions
