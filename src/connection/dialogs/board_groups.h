// Board groups: named groups of a market's boards, recognised by keywords in
// the board names, into which the board selection arranges its list. The
// edition registers its groups at start-up into the program's one manager;
// the registry is read-only afterwards. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace connection {

enum TBoardGroupKeywordMode : uint8_t {
  bgIgnoreKeywords,  // the market's default group: its boards no keyword group takes
  bgAllKeywords,     // the name contains every keyword
  bgAnyKeyword,      // the name contains at least one keyword
  bgNoneKeywords,    // the name contains none of the keywords
};

// The registry's capacity; the same number is the group index of "no group".
inline constexpr int kMaxBoardGroups = 19;
inline constexpr int kNoBoardGroup = 19;

struct TBoardGroup {
  QString fMarket;
  QString fCaption;  // empty for a default group
  TBoardGroupKeywordMode fKeywordMode = bgIgnoreKeywords;
  QStringList fKeywords;  // upper-cased
  bool fDefault = false;

  // A keyword group of the market (ASCII case-insensitive) whose keywords fit
  // UpperName, already upper-cased; a default group never matches here.
  bool Matches(const QString& MarketId, const QString& UpperName) const;
};

class TBoardGroupManager {
public:
  // Raises rtl::Exception "Can't define more then 19 board groups" when full
  // and then registers nothing. With bgIgnoreKeywords the group becomes the
  // market's default group and the caption and keywords are not kept.
  void RegisterBoardGroup(const QString& GroupCaption, const QString& MarketId, const QStringList& Keywords,
                          TBoardGroupKeywordMode KeywordMode);

  int Count() const { return int(fList.size()); }
  const TBoardGroup& Items(int Index) const { return *fList.at(size_t(Index)); }
  // The first keyword group in registration order that takes the board, else
  // the market's first default group, else kNoBoardGroup.
  int GroupIndexOf(const QString& MarketId, const QString& BoardName) const;
  // Some group of any kind belongs to the market.
  bool MarketHasGroups(const QString& MarketId) const;

private:
  std::vector<std::unique_ptr<TBoardGroup>> fList;
};

// The program's manager, alive for the whole run.
TBoardGroupManager& BoardGroupManager();

// Registers a group in the program's manager.
void RegisterBoardGroup(const QString& MarketId, const QStringList& Keywords, const QString& GroupCaption,
                        TBoardGroupKeywordMode KeywordMode);

}  // namespace connection
