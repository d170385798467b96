// Table helpers: a small object that stands for one named table of a store and
// whose column members are bound once, at creation, from declarations. Each
// helper class describes itself in a static TVyxHelperClass: its own table
// declaration (names separated by "," or ";", tried in order) and its column
// members with their column declarations; the declarations of ancestor
// classes' members are included, the table declaration is not inherited.
//
//   class TSecsHelper : public TNamedTableHelper {
//   public:
//     using TNamedTableHelper::TNamedTableHelper;
//     static const TVyxHelperClass& Class();
//     const TVyxHelperClass& HelperClass() const override { return Class(); }
//     TVyxColumn* fCode = nullptr;
//   };
//   const TVyxHelperClass& TSecsHelper::Class() {
//     static const TVyxHelperClass c = TVyxHelperClass("TSecsHelper", &TNamedTableHelper::Class())
//         .Table("SECS;SECURITIES").Column(&TSecsHelper::fCode, "SECCODE");
//     return c;
//   }
//   auto secs = CreateHelper<TSecsHelper>(Store, nullptr, false);
//
// Whoever creates a helper owns it; helpers are used on the user-interface
// thread with the tables they read, and never outlive the store.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "rtl/ref.h"
#include "table/enum_set.h"

namespace table {

class TVyxColumn;
class TVyxStore;
class TVyxTable;

class TBaseTableHelper;

enum TVyxTableAttributeOption : uint8_t { taOptional };
using TVyxTableAttributeOptions = TEnumSet<TVyxTableAttributeOption, uint8_t>;
enum TVyxColumnAttributeOption : uint8_t { caOptional };
using TVyxColumnAttributeOptions = TEnumSet<TVyxColumnAttributeOption, uint8_t>;

class VyxTableAttribute {
public:
  VyxTableAttribute(const QString& aName, TVyxTableAttributeOptions aOptions = {})
      : fName(aName), fOptions(aOptions) {}
  const QString& Name() const { return fName; }
  TVyxTableAttributeOptions Options() const { return fOptions; }

private:
  QString fName;
  TVyxTableAttributeOptions fOptions;
};

class VyxColumnAttribute {
public:
  VyxColumnAttribute(const QString& aName, TVyxColumnAttributeOptions aOptions = {})
      : fName(aName), fOptions(aOptions) {}
  const QString& Name() const { return fName; }
  TVyxColumnAttributeOptions Options() const { return fOptions; }

private:
  QString fName;
  TVyxColumnAttributeOptions fOptions;
};

// The address of a column member of a helper.
using TVyxColumnReference = TVyxColumn**;

// A column member that is a plain field, with its declarations.
struct TVyxColumnField {
  TVyxColumn* TBaseTableHelper::*Member;
  std::vector<VyxColumnAttribute> Declarations;
};

// A column member that is a settable property, with its declarations.
struct TVyxColumnProperty {
  std::function<TVyxColumn*(const TBaseTableHelper&)> Get;
  std::function<void(TBaseTableHelper&, TVyxColumn*)> Set;
  std::vector<VyxColumnAttribute> Declarations;
};

// The declarations of one helper class.
class TVyxHelperClass {
public:
  TVyxHelperClass(const char* aClassName, const TVyxHelperClass* aParent)
      : fClassName(QString::fromLatin1(aClassName)), fParent(aParent) {}

  TVyxHelperClass& Table(const QString& Name, TVyxTableAttributeOptions Options = {}) {
    fTables.emplace_back(Name, Options);
    return *this;
  }
  // A field member of class H with one or more declarations.
  template <class H>
  TVyxHelperClass& Column(TVyxColumn* H::*Member, std::initializer_list<VyxColumnAttribute> Declarations) {
    fFields.push_back({static_cast<TVyxColumn* TBaseTableHelper::*>(Member), Declarations});
    return *this;
  }
  template <class H>
  TVyxHelperClass& Column(TVyxColumn* H::*Member, const QString& Name, TVyxColumnAttributeOptions Options = {}) {
    return Column(Member, {VyxColumnAttribute(Name, Options)});
  }
  // A property member of class H, read and written through its accessors.
  template <class H>
  TVyxHelperClass& Property(TVyxColumn* (H::*Getter)() const, void (H::*Setter)(TVyxColumn*),
                            std::initializer_list<VyxColumnAttribute> Declarations) {
    fProperties.push_back({[Getter](const TBaseTableHelper& h) { return (static_cast<const H&>(h).*Getter)(); },
                           [Setter](TBaseTableHelper& h, TVyxColumn* c) { (static_cast<H&>(h).*Setter)(c); },
                           Declarations});
    return *this;
  }

  const QString& ClassName() const { return fClassName; }
  const TVyxHelperClass* Parent() const { return fParent; }
  // The first table declaration of this class itself; nullptr when none.
  const VyxTableAttribute* TableDeclaration() const { return fTables.empty() ? nullptr : &fTables.front(); }
  const std::vector<TVyxColumnField>& Fields() const { return fFields; }
  const std::vector<TVyxColumnProperty>& Properties() const { return fProperties; }

private:
  QString fClassName;
  const TVyxHelperClass* fParent;
  std::vector<VyxTableAttribute> fTables;
  std::vector<TVyxColumnField> fFields;
  std::vector<TVyxColumnProperty> fProperties;
};

class TBaseTableHelper : public virtual rtl::IInterface {
public:
  // Keeps both; CreateHelper runs the binding step once the object is whole.
  TBaseTableHelper(TVyxStore* aStore, TVyxTable* aTable) : fStore(aStore), fTable(aTable) {}
  ~TBaseTableHelper() override = default;
  TBaseTableHelper(const TBaseTableHelper&) = delete;
  TBaseTableHelper& operator=(const TBaseTableHelper&) = delete;

  // Helpers are never freed through interface references: both do nothing.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  static const TVyxHelperClass& Class();
  virtual const TVyxHelperClass& HelperClass() const { return Class(); }
  QString ClassName() const { return HelperClass().ClassName(); }

  // The binding step.
  virtual void Bind() = 0;
  // Freezes the table's notifications, and clears it when DoClear; a failing
  // Clear ends the freeze again and passes on.
  virtual void BeginUpdate(bool DoClear);
  virtual void EndUpdate();
  // The bound table holds no record; the helper must be bound.
  bool IsEmpty() const;
  TVyxTable* Table() const { return fTable; }
  TVyxStore* Store() const { return fStore; }

protected:
  TVyxStore* fStore;
  TVyxTable* fTable;
};

class TNamedTableHelper : public TBaseTableHelper {
public:
  TNamedTableHelper(TVyxStore* aStore, TVyxTable* aTable, bool aOptional)
      : TBaseTableHelper(aStore, aTable), fOptional(aOptional) {}

  static const TVyxHelperClass& Class();
  const TVyxHelperClass& HelperClass() const override { return Class(); }

  // Binds the table by the class's table declaration (unless one was given)
  // and every column member by its declarations; subclasses add their own
  // set-up after calling it.
  void Bind() override;
  virtual bool TableIsOptional(const VyxTableAttribute* Declaration) const;
  virtual bool ColumnIsOptional(const VyxColumnAttribute& Declaration) const;

  bool Exists() const { return fTable != nullptr; }
  // Raises "NameNotFound" with the class name when no table is bound.
  void Need() const;
  // As Need(), then raises "NameNotFound" ("table.names") for the first field
  // member, in member order, that is listed, declared and still empty.
  void Need(std::initializer_list<TVyxColumnReference> aColumns);

protected:
  bool fOptional;

private:
  TVyxColumn* Resolve(const VyxColumnAttribute& Declaration) const;
};

// Creates a helper and runs its binding step; an exception frees it and passes on.
template <class T, class... A>
std::unique_ptr<T> CreateHelper(A&&... Args) {
  auto helper = std::make_unique<T>(std::forward<A>(Args)...);
  helper->Bind();
  return helper;
}

}  // namespace table
