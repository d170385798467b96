// Role customisation: the document "CustomizeUI", compiled in as a resource,
// renames and hides for one user role the texts, columns, table rows, action
// captions and field lists of the terminal. The main window applies the
// user's role when it is known and resets it when the session closes.
// Everything runs on the user-interface thread; the state is process-wide.
#pragma once

#include <QString>
#include <vector>

class QObject;

namespace rtl {
class XmlNode;
}
namespace table {
class TVyxStore;
}
namespace marketdata {
class TZarelIface;
}

namespace shell {

class TUICustomizer {
public:
  // An action as it was before the first change; the field lists are comma
  // texts, empty for an action that is not a browse action.
  struct TPreservedAction {
    QString Name;
    QString Caption;
    QString Hint;
    QString Fields;
    QString HiddenFields;
  };
  // A translator text as it was; Empty: the translator held none.
  struct TPreservedConst {
    QString Section;
    QString Ident;
    QString Text;
    bool Empty = false;
  };

  // Applies the section of the current user's role, unless the role is empty
  // or already applied (false then); resets the previous role first.
  static bool Customize(QObject* Owner, table::TVyxStore* Store, marketdata::TZarelIface* Iface);
  // Applies the section of Role on top of what is in force; false when the
  // document, its root or the role is missing. The applied role stays as it is.
  // An error other than a refused added column ends the section, its message
  // marked " [CustomizeUI]"; what was applied before it stays.
  static bool CustomizeForRole(const QString& Role, QObject* Owner, table::TVyxStore* Store,
                               marketdata::TZarelIface* Iface);
  // Gives the actions and translator texts back what they had and clears the
  // applied role. Interface description and store changes stay.
  static void Reset(QObject* Owner);

  static const QString& AppliedRole();
  static const std::vector<TPreservedAction>& PreservedActions();
  static const std::vector<TPreservedConst>& PreservedConsts();

  // Where the document is read from: the program's resource by default.
  static QString& DocumentPath();
  // The translation section of the document's "$" keys.
  static constexpr const char* kTextSection = "CustomizeUI.xml";
};

}  // namespace shell
