/*
 * Keeps the sessions in a plain vector in the order they were added, so a lookup by ID is a linear
 * scan and the front entry decides who is master. An entry owns at most its executor; client and
 * store are bare pointers that are not deleted here. The job dialog sorts by result code first and
 * looks at the silent flag only afterwards, so an answered job gets its message even when it was
 * marked silent.
 */
#include "connection/session/session_coordinator.h"

#include "connection/session/session_prompts.h"
#include "connection/session/client.h"
#include "marketdata/description/message.h"
#include "rtl/format.h"

namespace connection {

namespace {

// Codes with which the trading system answered the job itself.
bool IsAnswered(TZynResult Code) { return Code == 0 || Code == -8 || Code == -18; }

// The job type alone does not prove the class, so the cast is checked too; a job without a message
// counts as having no summary.
bool HasSummaryReply(const TZarelJob& Job) {
  if (Job.JobType() != mjtExecute) return false;
  const auto* execute = dynamic_cast<const TZarelExecuteJob*>(&Job);
  return execute && execute->ZarelMsg() &&
         execute->ZarelMsg()->TransactionType() == marketdata::mtrMultiReplyWithSummary;
}

}  // namespace

// fExecutor is read from fOwnedExecutor, which works only while fOwnedExecutor is declared first
// in the class: members are initialised in declaration order.
TIvraSessionCoordinator::TIvraSession::TIvraSession(TZynClient* aClient, table::TVyxStore* aStore,
                                                    std::unique_ptr<IIvraExecutor> aExecutor)
    : fClient(aClient), fStore(aStore), fOwnedExecutor(std::move(aExecutor)), fExecutor(fOwnedExecutor.get()) {}

TIvraSessionCoordinator::TIvraSession::TIvraSession(TZynClient* aClient, table::TVyxStore* aStore,
                                                    IIvraExecutor* aExecutor)
    : fClient(aClient), fStore(aStore), fExecutor(aExecutor) {}

void TIvraSessionCoordinator::Add(std::unique_ptr<TIvraSession> aSession) { fSessions.push_back(std::move(aSession)); }

// Removing the front session makes the next one the master.
void TIvraSessionCoordinator::Remove(const TZynClient* aClient) {
  std::erase_if(fSessions, [aClient](const std::unique_ptr<TIvraSession>& Session) { return Session->Client() == aClient; });
}

TZynClient* TIvraSessionCoordinator::Find(const QString& aID) const {
  for (const auto& session : fSessions)
    if (session->Client() && session->Client()->ID().compare(aID, Qt::CaseInsensitive) == 0) return session->Client();
  return nullptr;
}

TZynClient* TIvraSessionCoordinator::Get(const QString& aID) const {
  TZynClient* client = Find(aID);
  if (!client) throw rtl::Exception(rtl::Format("IvraSessionCoordinator: session %s is not found", aID));
  return client;
}

std::vector<TZynClient*> TIvraSessionCoordinator::Clients() const {
  std::vector<TZynClient*> clients;
  clients.reserve(fSessions.size());
  for (const auto& session : fSessions) clients.push_back(session->Client());
  return clients;
}

TZynClient* TIvraSessionCoordinator::Master() const {
  if (fSessions.empty()) rtl::RaiseListIndexError(0);
  return fSessions.front()->Client();
}

void ShowJobError(QWidget* Owner, TZarelJob& Job, const QString& Caption) {
  const TZynResult code = Job.ErrorCode();
  if (IsAnswered(code)) {
    QString caption = Caption;
    if (HasSummaryReply(Job)) {
      const QString message = Job.ErrorMsg();
      const qsizetype lineBreak = message.indexOf(u'\n');
      // With "Accepted\nOrder 15\nOrder 16" the break is at 8: the caption gains "Order 15\nOrder
      // 16" on new lines and the job keeps "Accepted". The other result fields are passed back
      // unchanged.
      if (lineBreak >= 0) {
        caption = Caption + u'\n' + message.mid(lineBreak).trimmed();
        Job.SetResult(Job.Success(), code, Job.ErrorClass(), message.left(lineBreak), Job.ErrorSource());
      }
    }
    ConnectionPrompts().JobAnswered(Owner, caption, Job.Success(), Job.ErrorMsg());
    return;
  }
  if (code == kZynJobCancelled && Job.Silent()) return;
  QString text;
  // The class name is handed to the dialog separately, so a message that merely equals it would be
  // shown twice; the caption then stands alone.
  if (Job.ErrorMsg() == Job.ErrorClass())
    text = Caption;
  else
    text = Caption.isEmpty() ? Job.ErrorMsg() : Caption + QStringLiteral("\n\n") + Job.ErrorMsg();
  ConnectionPrompts().JobFailed(Owner, Job.ErrorClass(), text, Job.ErrorDetails());
}

}  // namespace connection
