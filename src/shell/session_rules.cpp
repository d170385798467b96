/*
 * Holds the session's rules as free functions that work on their arguments alone, apart from the
 * few that read or change the file system. The main window passes in facts and gets back texts,
 * colours or lists to show. ConnectionErrorText builds on SecurityOfLoadError and
 * CutBeforeEmptyLine, and IsOfflineSessionFolder on MarketTag and OfflineSessionFiles; the rest
 * stand alone and can be called in any order.
 */
#include "shell/session_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>

#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"

namespace shell {

QString MarketTag(table::TVyxMarketType Market) {
  switch (Market) {
    case table::mktEquities: return QStringLiteral("FOND");
    case table::mktCurrency: return QStringLiteral("CUR");
    case table::mktFO: return QStringLiteral("FO");
    case table::mktCommodity: return QStringLiteral("CMDT");
    case table::mktGko: return QStringLiteral("GKO");
    case table::mktDeposits: return QStringLiteral("DEPZ");
    case table::mktAuction: return QStringLiteral("AUCT");
    case table::mktClearing: return QStringLiteral("CLEAR");
    case table::mktAnything:
    case table::mktNone: break;
  }
  return QString();
}

QStringList OfflineSessionFiles() {
  return {QStringLiteral("InterfaceHB.bin"), QStringLiteral("ServInfoHB.bin"), QStringLiteral("SnapshotHB.bin"),
          QStringLiteral("HandlesHB.bin"), QStringLiteral("layout.xml")};
}

bool IsOfflineSessionFolder(const QString& Folder, table::TVyxMarketType Market, const QString& UserId) {
  if (Folder.isEmpty()) return false;
  const QDir dir(Folder);
  // The closing dash keeps users apart: for mktFO and user U7 the prefix is "FO-U7-", which a
  // folder "FO-U70-1" does not match.
  const QString prefix = MarketTag(Market) + u'-' + UserId + u'-';
  // The absolute path drops a trailing separator, which would otherwise leave an empty file name,
  // and resolves a relative folder such as ".".
  if (!QFileInfo(dir.absolutePath()).fileName().startsWith(prefix, Qt::CaseInsensitive)) return false;
  const QStringList files = OfflineSessionFiles();
  return std::all_of(files.begin(), files.end(), [&dir](const QString& Name) { return QFileInfo(dir.filePath(Name)).isFile(); });
}

QString PasswordExpiryText(const QString& Reply) {
  // A missing mark gives -1, so the maximum is the later of the marks present: "(110) x (12) y"
  // has them at 0 and 8 and yields "(12) y".
  const qsizetype at = std::max(Reply.lastIndexOf(QStringLiteral("(11")), Reply.lastIndexOf(QStringLiteral("(12")));
  return at < 0 ? Reply : Reply.mid(at);
}

QString SecurityOfLoadError(const QString& ErrorMsg, bool SingleBoardMarket) {
  const qsizetype colon = ErrorMsg.indexOf(u':');
  if (colon < 0) return QString();
  QString security = ErrorMsg.mid(colon + 1).trimmed();
  // One digit at most is removed. From "Error: 0ABCDXYZ" this leaves "ABCDXYZ", which becomes
  // "XYZ" in a single-board market and "ABCD XYZ" otherwise.
  if (security.startsWith(u'0') || security.startsWith(u'1')) security.remove(0, 1);
  if (security.size() > 4) security = SingleBoardMarket ? security.mid(4) : security.left(4) + u' ' + security.mid(4);
  return security;
}

QString CutBeforeEmptyLine(const QString& Text) {
  QString unified = Text;
  // Line ends are unified first so that one search finds either kind of empty line; the result has
  // plain line feeds even when nothing is cut.
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const qsizetype at = unified.indexOf(QStringLiteral("\n\n"));
  return at < 0 ? unified : unified.left(at);
}

TConnectionErrorText ConnectionErrorText(const TConnectionErrorFacts& Facts) {
  TConnectionErrorText out;
  const bool codeOfMissingSecurity = Facts.MsgCode == 76 || Facts.MsgCode == 305;
  out.Warning = codeOfMissingSecurity || (Facts.JobType == connection::mjtRefresh && Facts.MsgCode == 998 && Facts.FOMarket);
  // All three conditions must hold; the same message codes in another job still make a warning but
  // keep the error class as instruction.
  const bool tableLoad = Facts.JobType == connection::mjtLoadTable && Facts.ErrorCode == -8 && codeOfMissingSecurity;
  QString security;
  if (tableLoad) {
    security = SecurityOfLoadError(Facts.ErrorMsg, Facts.SingleBoardMarket);
    out.Instruction = rtl::Format(foundation::ConstText(QStringLiteral("LoadTableError")), Facts.TableName, security);
  } else {
    out.Instruction = Facts.ErrorClass;
  }
  // The instruction already names the table and the security; the text says why it failed.
  if (tableLoad && !security.isEmpty())
    out.Text = foundation::ConstText(QStringLiteral("SecNotFoundError"));
  else if (Facts.ErrorMsg != Facts.ErrorClass)
    out.Text = Facts.ErrorMsg;
  // Text is still empty here when the message merely repeats the error class, so the user does not
  // read it twice. A table load whose message names no security falls back to the message.
  out.Text = CutBeforeEmptyLine(out.Text);
  return out;
}

TPanelColours ConnectionPanelColours(bool GatewaySlowdown, bool Troubled, marketdata::TZarelClientState State) {
  constexpr foundation::TAlphaColor kBlack = 0xFF000000;
  constexpr foundation::TAlphaColor kWhite = 0xFFFFFFFF;
  // The order sets the priority: a slowdown hides every other condition, and a troubled client
  // shows busy even while connected.
  if (GatewaySlowdown) return {kPanelSlowdown, kBlack};
  if (Troubled || (State != marketdata::mcsDisconnected && State != marketdata::mcsConnected))
    return {kPanelBusy, kBlack};
  if (State == marketdata::mcsConnected) return {kPanelConnected, kBlack};
  return {kPanelDisconnected, kWhite};
}

namespace {

QStringList SortedUnique(QStringList List) {
  std::sort(List.begin(), List.end());
  // std::unique removes only neighbouring duplicates, hence the sort before it.
  List.erase(std::unique(List.begin(), List.end()), List.end());
  return List;
}

}  // namespace

TBoardCandidates BoardCandidates(const QStringList& Selected, const QStringList& Unavailable,
                                 const QStringList& SelectOnce, const std::function<bool(const QString&)>& BoardExists) {
  QStringList all = Selected;
  if (!Selected.isEmpty()) all << Unavailable << SelectOnce;
  TBoardCandidates out;
  // Boards are sorted anew by existence, whichever list they came from. Selected {B, A},
  // Unavailable {C} and SelectOnce {A}, with A and C existing, give candidates A, C and
  // unavailable B. With nothing selected both results are empty.
  for (const QString& board : SortedUnique(all)) (BoardExists(board) ? out.Candidates : out.Unavailable) << board;
  return out;
}

TBoardChoiceChange CompareBoardChoice(const QStringList& Previous, const QStringList& Choice) {
  TBoardChoiceChange out;
  for (const QString& board : Choice)
    if (!Previous.contains(board)) {
      // From {A, B} to {A, C} the new C ends the comparison, so B is not reported as dropped; from
      // {A, B} to {A}, B is.
      out.Differs = true;
      return out;
    }
  for (const QString& board : Previous)
    if (!Choice.contains(board)) out.Dropped << board;
  out.Differs = !out.Dropped.isEmpty();
  return out;
}

bool CreatePrivateFolder(const QString& Folder) {
  const QString path = QDir::cleanPath(Folder);
  if (QFileInfo(path).isDir()) return true;
  const QString parent = QFileInfo(path).path();
  // The recursion climbs until a folder exists or the path is its own parent, then creates
  // downwards. Folders that already exist keep their permissions.
  if (parent != path && !CreatePrivateFolder(parent)) return false;
  return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TidyWhatsNewFile(const QString& FilePath, const QString& ProgramPath) {
  QFile file(FilePath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&file);
  bool othersLeft = false;
  while (!in.atEnd())
    if (in.readLine().trimmed().compare(ProgramPath, Qt::CaseInsensitive) != 0) othersLeft = true;
  // Closed before the removal, because Windows does not delete a file that is still open this way.
  // A file without lines is removed too.
  file.close();
  if (!othersLeft) QFile::remove(FilePath);
}

}  // namespace shell
