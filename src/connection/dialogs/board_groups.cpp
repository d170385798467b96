/*
 * Sorts the boards of a market into registered groups by keywords in the board's name.
 * Registration stores the keywords in upper case, and GroupIndexOf raises the name to upper case
 * once before asking each group, so case does not matter. The order of registration decides
 * between groups that both match.
 */
#include "connection/dialogs/board_groups.h"

#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <algorithm>

namespace connection {

bool TBoardGroup::Matches(const QString& MarketId, const QString& UpperName) const {
  // A default group never matches here; GroupIndexOf tries it separately.
  if (fDefault || !rtl::SameAsciiText(fMarket, MarketId)) return false;
  const auto occurs = [&UpperName](const QString& Keyword) { return UpperName.contains(Keyword); };
  switch (fKeywordMode) {
    case bgAllKeywords:
      // With no keywords, this mode and bgNoneKeywords accept every board of the market, while
      // bgAnyKeyword accepts none.
      return std::all_of(fKeywords.cbegin(), fKeywords.cend(), occurs);
    case bgAnyKeyword:
      return std::any_of(fKeywords.cbegin(), fKeywords.cend(), occurs);
    case bgNoneKeywords:
      return std::none_of(fKeywords.cbegin(), fKeywords.cend(), occurs);
    case bgIgnoreKeywords:
      break;
  }
  return false;
}

void TBoardGroupManager::RegisterBoardGroup(const QString& GroupCaption, const QString& MarketId,
                                            const QStringList& Keywords, TBoardGroupKeywordMode KeywordMode) {
  if (Count() >= kMaxBoardGroups)
    throw rtl::Exception(rtl::Format("Can't define more then %d board groups", kMaxBoardGroups));
  auto group = std::make_unique<TBoardGroup>();
  group->fMarket = MarketId;
  if (KeywordMode == bgIgnoreKeywords) {
    // The caption and keywords passed for a default group are dropped.
    group->fDefault = true;
  } else {
    group->fCaption = GroupCaption;
    group->fKeywordMode = KeywordMode;
    for (const QString& keyword : Keywords) group->fKeywords << keyword.toUpper();
  }
  fList.push_back(std::move(group));
}

int TBoardGroupManager::GroupIndexOf(const QString& MarketId, const QString& BoardName) const {
  const QString name = BoardName.toUpper();
  for (int i = 0; i < Count(); ++i)
    if (fList[size_t(i)]->Matches(MarketId, name)) return i;
  // Defaults are tried only after all keyword groups have failed, so a default registered first
  // does not hide a later keyword group.
  for (int i = 0; i < Count(); ++i)
    if (fList[size_t(i)]->fDefault && rtl::SameAsciiText(fList[size_t(i)]->fMarket, MarketId)) return i;
  return kNoBoardGroup;
}

bool TBoardGroupManager::MarketHasGroups(const QString& MarketId) const {
  return std::any_of(fList.cbegin(), fList.cend(),
                     [&MarketId](const auto& Group) { return rtl::SameAsciiText(Group->fMarket, MarketId); });
}

TBoardGroupManager& BoardGroupManager() {
  static TBoardGroupManager manager;
  return manager;
}

void RegisterBoardGroup(const QString& MarketId, const QStringList& Keywords, const QString& GroupCaption,
                        TBoardGroupKeywordMode KeywordMode) {
  // The argument order differs from the method's, which takes the caption first.
  BoardGroupManager().RegisterBoardGroup(GroupCaption, MarketId, Keywords, KeywordMode);
}

}  // namespace connection
