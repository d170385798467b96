// Entering for a member firm under its special user: TUserFirmJunction joins
// USERS and FIRMS to tell which firm a user belongs to, which user of a firm
// is its special one and whether a user is valid for its firm, and hands out
// firm and user views that follow the users table; TfrmTransElemMember is
// the administrator's frame that picks the member firm and fills the special
// user into USERFIRMID. One junction lives at a time, made by the edition's
// main window. User-interface thread only; the views follow the tables'
// notifications there.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/tables/bit_masks.h"
#include "table/table.h"
#include "table/view_link.h"
#include "transactions/engine_dialog.h"

class QLabel;

namespace controls {
class TVyxLookupCombo;
}

namespace elements {

class TfrmTransElemCalcProvision;

class TUserFirmJunction {
public:
  TUserFirmJunction();
  ~TUserFirmJunction();
  TUserFirmJunction(const TUserFirmJunction&) = delete;
  TUserFirmJunction& operator=(const TUserFirmJunction&) = delete;

  // The one junction of the program; nullptr while there is none.
  static TUserFirmJunction* Instance();

  table::TVyxStore* Store() const { return fStore; }
  void SetStore(table::TVyxStore* Value);
  uint32_t UserTypeMask() const { return fUserMask; }
  void SetUserTypeMask(uint32_t Value);
  uint32_t FirmTypeMask() const { return fFirmMask; }
  void SetFirmTypeMask(uint32_t Value);
  const QString& Exchange() const { return fExchange; }
  void SetExchange(const QString& Value);
  // The user types preferred for a firm's special user.
  foundation::TMasks& PrefUserType() { return fPrefUserType; }
  // Set once the user asked not to be asked about a mismatching user again.
  bool DontAskUserMismatch = false;

  // Exchange, the masks and the preferred types, then the store.
  void Assign(const TUserFirmJunction& Source);

  QString FirmOfUser(const QString& UserID, bool ReturnName = false) const;
  QString UserOfFirm(const QString& FirmID, bool ReturnName = false) const;
  // The user itself when it is an active user of its firm, else the firm's
  // special user; empty without users.
  QString GetValidUser(const QString& UserID) const;
  // Raises a silent abort when the user's firm has no special user (after a
  // warning) or when the user is not it and the administrator does not go on.
  void CheckUser(const QString& UserID);

  // The best of the rows First..Last of a users view: an active user before
  // an inactive one, then one of every preferred type, then the smaller
  // USERID; equal rows keep the earlier.
  table::TVyxRecord* BestUser(table::TVyxView* Users, int First, int Last) const;
  // Whether a FIRMS row passes the firm filter, the user-type, firm-type and
  // exchange tests.
  bool FirmPasses(table::TVyxRecord* Row) const;

  // A view of FIRMS by Order (the profile's firm order when empty) of the
  // firms that pass the tests and Accept; the junction keeps it until
  // RemoveFirms.
  table::TVyxView* SelectFirms(const QString& Order, const table::TVyxAcceptRecordProc& Accept);
  void RemoveFirms(table::TVyxView*& View);
  // A view of the active users (of FirmID when given) by Order; kept until
  // RemoveUsers.
  table::TVyxView* SelectUsers(const QString& FirmID, const QString& Order);
  void RemoveUsers(table::TVyxView*& View);
  // The user view lists the active users of FirmID now (every firm for an
  // empty one).
  void UpdateUsers(table::TVyxView* View, const QString& FirmID);

  table::TVyxView* Users() const { return vUsers.get(); }

private:
  struct TUserCriteria {
    QString FirmID;
  };

  void Bind();
  void Release();
  void RefreshFirmViews();
  void UsersEvent(table::TVyxView* Sender, table::PVyxEvent Event);
  bool UserTypePasses(table::TVyxRecord* Row) const;
  int FirstUserOfFirm(const QString& FirmID) const;

  table::TVyxStore* fStore = nullptr;
  table::TVyxTable* tUsers = nullptr;
  table::TVyxTable* tFirms = nullptr;
  table::VyxPtr<table::TVyxView> vUsers;
  std::vector<table::VyxPtr<table::TVyxView>> lFirms;
  std::map<table::TVyxView*, std::pair<table::VyxPtr<table::TVyxView>, std::unique_ptr<TUserCriteria>>> lUsers;
  std::unique_ptr<table::TVyxViewHandler> hUsers;
  table::TVyxColumn* cUserID = nullptr;
  table::TVyxColumn* cUserName = nullptr;
  table::TVyxColumn* cUserStat = nullptr;
  table::TVyxColumn* cUserType = nullptr;
  table::TVyxColumn* cUserFirmID = nullptr;
  table::TVyxColumn* cFirmType = nullptr;
  table::TVyxColumn* cExchange = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cFirmName = nullptr;
  uint32_t fUserMask = 0;
  uint32_t fFirmMask = 0;
  QString fExchange;
  foundation::TMasks fPrefUserType;
};

class TfrmTransElemMember : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  // Lets a repeated transaction keep its member while a batch that sets it
  // runs.
  static bool AllowMemberRepeating;

  explicit TfrmTransElemMember(QWidget* Parent = nullptr);
  ~TfrmTransElemMember() override;

  QLabel* Member;
  controls::TVyxLookupCombo* lcFirm;
  QLabel* User;
  QLabel* txUser;
  controls::TVyxLookupCombo* lcUser;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  const QString& NoCpFirmText() const { return fNoCpFirmText; }
  void SetNoCpFirmText(const QString& Value) { fNoCpFirmText = Value; }
  const QString& NoCpFirmMain() const { return fNoCpFirmMain; }
  void SetNoCpFirmMain(const QString& Value) { fNoCpFirmMain = Value; }
  table::TVyxAcceptRecordProc FirmAccept;
  // Whether the User label offers the choice among the firm's users.
  bool UserIsLink() const { return fUserIsLink; }

  void InitializeColors() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void FinalizeControls() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SettingsChanged() override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  bool CanShow() override;

  void lcFirmChange();
  void lcUserChange();
  void UserClick();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildFirmList();
  void BuildUserList();
  void SetUserLink(bool Link);
  void UpdateUserText();
  QString ChosenUser() const;

  QString fParamName;
  bool ChangeHandler = false;
  // Set from FinalizeControls: the lookups' delayed changes may still arrive,
  // and the closed dialog's frames are released by then.
  bool fFinalizing = false;
  QString fNoCpFirmText;
  QString fNoCpFirmMain;
  TUserFirmJunction* fBrokerJoin = nullptr;
  TfrmTransElemCalcProvision* fCalcProvisionFrame = nullptr;
  table::TVyxView* fFirms = nullptr;
  table::TVyxView* fUsers = nullptr;
  bool fUserIsLink = false;
};

// The user text of the member frame: Name and Key as "%s (%s)", the name cut
// to "%s... (%s)" while the text is wider than Width by Measure.
QString FitUserText(const QString& Name, const QString& Key, int Width,
                    const std::function<int(const QString&)>& Measure);

}  // namespace elements
