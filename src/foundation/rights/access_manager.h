// The rights manager: the role file (roles, groups of roles, and per action
// the roles that may run it), the logged-on user's role and firm kind taken
// from the trading system's user and firm bits, and the answers menus,
// toolbars and modules ask of it (Accessible, AmI, MemberOf, FirmKind).
// User-interface thread only. Any error while loading a role file leaves the
// manager empty.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/text/sorted_string_list.h"
#include "rtl/exceptions.h"
#include "table_actions/market_type.h"

class QAction;

namespace rtl {
class XmlDocument;
class TStream;
}  // namespace rtl

namespace foundation {

VYX_DECLARE_EXCEPTION(EAccessError, rtl::Exception)

enum TFirmKind : uint8_t {
  fkUnknown,
  fkTechnicalCenter,
  fkInvestor,
  fkCentralBank,
  fkExchange,
  fkMember,
  fkCorporate,
  fkFinInst,
  fkAuctionOwner,
  fkFoMember,
  fkFoMemberICM,
  fkFoMemberGCM,
  fkFoMemberITM,
  fkFoMemberGTM,
  fkFoWatcher,
  fkFoClearingHouse,
};
inline constexpr int kFirmKindCount = fkFoClearingHouse + 1;
extern const char* const sFirmKindNames[kFirmKindCount];

// Indexed by the role code the user and firm bits give (see RoleCode).
inline constexpr int kStandardRoleCount = 25;
extern const char* const sStandardRoleNames[kStandardRoleCount];

inline constexpr const char* kEmptyRoleFile = "Empty role-file";
inline constexpr const char* kInvalidRoleFileRoot = "Invalid root of role-file";
inline constexpr const char* kGroupRoleNotFound = "Group \"%s\": role \"%s\" not found";
inline constexpr const char* kEmptyGroup = "Empty group \"%s\"";
inline constexpr const char* kActionRoleNotFound = "Action \"%s\": role \"%s\" not found";
inline constexpr const char* kEmptyActionPerms = "Empty action perms \"%s\"";
inline constexpr const char* kUserRoleUnavailable = "user role unavailable!";
inline constexpr const char* kOverridenRoleNotFound = "Overriden role \"%s\" not found";
inline constexpr const char* kGroupNotFound = "Group \"%s\" not found";
inline constexpr const char* kUserTypeChanged = "User type has changed after logon";

// Implemented by feature modules that decide on their own actions; asked for
// an action the role file does not list when the action's owner (its parent)
// offers it.
class IExtAccessManager {
public:
  virtual ~IExtAccessManager() = default;
  virtual bool Accessible(QAction* Action, const QString& aUserRole) = 0;
};

// What the manager needs of a table action bound to a market: its market,
// which UpdateAccessible sets to mktNone to hide it, and its order methods.
// The table-action layer's context actions implement it.
class IAccessContextAction {
public:
  virtual ~IAccessContextAction() = default;
  virtual table::TVyxMarketType AccessMarket() const = 0;
  virtual void SetAccessMarket(table::TVyxMarketType Market) = 0;
  virtual uint32_t AccessOrderMethods() const = 0;
};

// What the manager needs of an action that stands for several: its items'
// actions in order (an item without an action answers nullptr).
class IAccessMultiAction {
public:
  virtual ~IAccessMultiAction() = default;
  virtual int AccessItemCount() const = 0;
  virtual QAction* AccessItemAction(int Index) const = 0;
};

class TUserRole {
public:
  TUserRole(QString aName, QString aAlias, QString aTarget, QString aCaption, QString aDescription, int aIndex,
            bool aEnabled);

  const QString& Name() const { return fName; }
  const QString& Alias() const { return fAlias; }
  const QString& Target() const { return fTarget; }
  const QString& Caption() const { return fCaption; }
  const QString& Description() const { return fDescription; }
  int Index() const { return fIndex; }
  bool Enabled() const { return fEnabled; }

private:
  QString fName;
  QString fAlias;
  QString fTarget;
  QString fCaption;
  QString fDescription;
  int fIndex;
  bool fEnabled;
};

// The roles by id (owning) and every id and alias to its role; both compare
// without regard to ASCII letter case and refuse a repeated entry.
class TUserRoles {
public:
  TUserRoles();
  TUserRoles(const TUserRoles&) = delete;
  TUserRoles& operator=(const TUserRoles&) = delete;

  int Count() const { return fRoles.Count(); }
  // In the order of the sorted ids.
  TUserRole* GetItem(int aIndex) const { return fRoles.Object<TUserRole>(aIndex); }
  // The role whose id or alias is aName, or nullptr.
  TUserRole* Find(const QString& aName) const;
  // Takes the role; a repeated id or alias raises the list's duplicate error
  // and leaves the lists as they were.
  void Add(std::unique_ptr<TUserRole> aRole);
  void Clear();

private:
  TSortedStringList fRoles;
  TSortedStringList fAlias;
};

class TAccessManager {
public:
  using TMarketTypesSource = std::function<table::TVyxMarketTypes()>;

  TAccessManager();
  ~TAccessManager();
  TAccessManager(const TAccessManager&) = delete;
  TAccessManager& operator=(const TAccessManager&) = delete;

  // The market types the build recognises. The market-data layer registers
  // its KnownMarketTypes here at start-up; without a source the set is empty.
  void SetKnownMarketTypesSource(TMarketTypesSource Source) { fKnownMarketTypes = std::move(Source); }
  table::TVyxMarketTypes KnownMarketTypes() const;

  // Replaces roles, groups and actions by those of the role file and forgets
  // the user's role; nullptr raises "Empty role-file".
  void LoadFromXML(const rtl::XmlDocument* aXml);
  void LoadFromStream(rtl::TStream& aStream);

  void SetupUserRole(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName);
  QString UserRole() const;
  QString UserRoleSafe() const { return fUserRole; }
  // The role such logon data would give, "Unknown" when none matches.
  QString UserRole(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName) const;
  void OverrideUserRole(const QString& NewUserRole);
  // The index into sStandardRoleNames that the bits give.
  int RoleCode(uint32_t aUserType, uint32_t aFirmType) const;
  QString TargetOf(const QString& aRole) const;

  bool Accessible(QAction* Action) const;
  bool Accessible(QAction* Action, const QString& aUserRole) const;
  bool Accessible(QAction* Action, table::TVyxMarketTypes aMarkets, uint32_t aOrderMethods) const;
  bool Accessible(QAction* Action, const QString& aUserRole, table::TVyxMarketTypes aMarkets,
                  uint32_t aOrderMethods) const;
  // Hides (market mktNone) or shows (the market it had when first seen) an
  // action that offers IAccessContextAction; other actions are left alone.
  void UpdateAccessible(QAction* Action, bool Accessible);

  bool AmI(const QString& aRoleName) const;
  bool MemberOf(const QString& aGroupName) const;
  bool HasGroup(const QString& aGroupName) const;
  bool Sensitive(QAction* Action) const;

  TFirmKind FirmKind(uint32_t aFirmType) const;
  TFirmKind FirmKind() const { return FirmKind(fFirmType); }

  const TUserRoles& Roles() const { return fRoles; }
  const TSortedStringList& Groups() const { return fGroups; }
  const TSortedStringList& Actions() const { return fActions; }
  table::TVyxMarketTypes MarketType() const { return fMarketType; }
  void SetMarketType(table::TVyxMarketTypes Value) { fMarketType = Value; }
  uint32_t UserType() const { return fUserType; }
  uint32_t FirmType() const { return fFirmType; }
  const QString& RawRole() const { return fRawRole; }

private:
  void Forget();
  void LoadRoles(const rtl::XmlDocument& aXml);
  QString RoleFromLogon(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName, bool EnabledOnly) const;
  bool MarketAccessible(QAction* Action, const QString& aUserRole, table::TVyxMarketTypes aMarkets,
                        uint32_t aOrderMethods, int Depth) const;

  TUserRoles fRoles;
  TSortedStringList fGroups;
  TSortedStringList fActions;
  table::TVyxMarketTypes fMarketType;
  uint32_t fUserType = 0;
  uint32_t fFirmType = 0;
  QString fRawRole;
  QString fUserRole;
  std::unique_ptr<QHash<QString, table::TVyxMarketType>> fMarkets;
  TMarketTypesSource fKnownMarketTypes;
};

// The one manager of the process, made on first use.
TAccessManager& AccessManager();

// The compiled-in role file "UserRoles" (UTF-8), for the configuration's loader.
QByteArray BuiltInUserRoles();

}  // namespace foundation
