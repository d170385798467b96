// The session lifecycle's decisions that need no window: the offline session
// folder check, the password-expiry text, what a connection error says, the
// connection panel's colours, the board candidates of a logon and how a new
// board choice differs, the refresh-error throttle and the "what's new" file.
// The main window (main_window_session.cpp) gathers the inputs and shows the
// results. User-interface thread only, like the main window.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "connection/library/jobs.h"
#include "foundation/style/color_text.h"
#include "marketdata/library/facade_calls.h"
#include "table_actions/market_type.h"

namespace shell {

// The tag an offline session folder's name begins with: empty for
// mktAnything and mktNone.
QString MarketTag(table::TVyxMarketType Market);

// The files a saved offline session holds.
QStringList OfflineSessionFiles();

// A saved offline session of User in Market: the folder's last name begins
// (letter case ignored) with "<tag>-<user>-" and the folder holds every file
// of OfflineSessionFiles. False for no folder.
bool IsOfflineSessionFolder(const QString& Folder, table::TVyxMarketType Market, const QString& UserId);

// What the user sees of a logon reply that announces the password's expiry:
// the text from the last "(11" or "(12", else the whole text.
QString PasswordExpiryText(const QString& Reply);

// What ShowConnectionError needs of a failed job and the session.
struct TConnectionErrorFacts {
  connection::TZarelJobType JobType = connection::mjtRefresh;
  TZynResult ErrorCode = 0;
  int32_t MsgCode = 0;
  QString ErrorMsg;
  QString ErrorClass;
  // The table of a table load, empty otherwise.
  QString TableName;
  bool FOMarket = false;
  bool SingleBoardMarket = false;
};

struct TConnectionErrorText {
  bool Warning = false;
  QString Instruction;
  QString Text;
};

TConnectionErrorText ConnectionErrorText(const TConnectionErrorFacts& Facts);

// The security a failed table load names: the text after the first ':',
// trimmed, without a leading '0' or '1'; a text longer than four characters
// starts with the board, dropped in a single-board market and otherwise
// followed by a blank. Empty when the message names none.
QString SecurityOfLoadError(const QString& ErrorMsg, bool SingleBoardMarket);

// A text cut before its first empty line.
QString CutBeforeEmptyLine(const QString& Text);

struct TPanelColours {
  foundation::TAlphaColor Fill = 0;
  foundation::TAlphaColor Text = 0;
  bool operator==(const TPanelColours&) const = default;
};
inline constexpr foundation::TAlphaColor kPanelSlowdown = 0xFFFF7F27;
inline constexpr foundation::TAlphaColor kPanelBusy = 0xFFFFFF00;
inline constexpr foundation::TAlphaColor kPanelConnected = 0xFF00FB9E;
inline constexpr foundation::TAlphaColor kPanelDisconnected = 0xFFFF2B05;

// The colours of a client's panel; Troubled: the client's statistics show a
// stalled job or a reconnection.
TPanelColours ConnectionPanelColours(bool GatewaySlowdown, bool Troubled, marketdata::TZarelClientState State);

// The boards the board dialog starts from, and the profile's new list of
// unavailable boards: the selected boards (sorted, case-sensitive, no
// duplicates), joined by the unavailable and the once-selected boards when
// there are selected ones; each candidate BOARDS does not hold moves to the
// unavailable list.
struct TBoardCandidates {
  QStringList Candidates;
  QStringList Unavailable;
};
TBoardCandidates BoardCandidates(const QStringList& Selected, const QStringList& Unavailable,
                                 const QStringList& SelectOnce, const std::function<bool(const QString&)>& BoardExists);

// How a new choice of boards differs from the previous one: a board not
// selected before makes it differ with no dropped boards; otherwise the
// previous boards it lacks are the dropped ones.
struct TBoardChoiceChange {
  bool Differs = false;
  QStringList Dropped;
};
TBoardChoiceChange CompareBoardChoice(const QStringList& Previous, const QStringList& Choice);

// Refresh errors are shown at most once a minute, counted from the end of the
// last display, and never while one is on screen. Tick counts are
// milliseconds and wrap at 2^32. ShownBefore tells whether LastClosed holds a
// time at all: a tick count of 0 is a time like any other.
inline constexpr uint32_t kRefreshErrorIntervalMs = 60000;
inline bool RefreshErrorMayShow(bool Displaying, bool ShownBefore, uint32_t LastClosed, uint32_t Now) {
  return !Displaying && (!ShownBefore || Now - LastClosed > kRefreshErrorIntervalMs);
}

// The "what's new" file of the application-data folder lists the programs
// that have not shown it yet: when every line names this program (letter
// case ignored, lines trimmed) the file is deleted, otherwise it stays as it
// is. Nothing when there is no file.
void TidyWhatsNewFile(const QString& FilePath, const QString& ProgramPath);

// Creates a folder and its missing parents, each new one readable by its
// owner only (the client library's logs name the user's tables and orders).
// False when it cannot be made.
bool CreatePrivateFolder(const QString& Folder);

}  // namespace shell
