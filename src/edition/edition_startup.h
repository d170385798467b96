// The securities edition's start-up: the interface names and versions it asks
// the trading system for, the markets it accepts, the counterparty firm
// filter, the compiled-in configuration and language resources, the classes
// other code finds by name, the dialogs that may be shown non-modally, the
// validators every transaction passes, and the data modules and main window
// of the program in the order they are made. Everything here runs once, on
// the user-interface thread, before the event loop starts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/application/data_modules.h"

namespace transactions {
class TTransactionValidator;
}  // namespace transactions

namespace edition {

// The trading and clearing interfaces the logon asks for (the logon builds
// "IFC_Trade56" and "IFC_Trade56R" from them), and the program's identifier
// for the trading system.
inline constexpr const char* kInterfaceID = "IFC_TradeXX";
inline constexpr const char* kRiskIfaceID = "IFC_TradeXXR";
inline constexpr const char* kSoftwareID = "11";
inline constexpr int32_t kInterfaceVersion = 56;
inline constexpr int32_t kRiskIfaceVersion = 56;
// Also requested by a test build, after the current ones.
inline constexpr int32_t kPrevInterfaceVersion = 55;
inline constexpr int32_t kPrevRiskIfaceVersion = 55;

inline constexpr const char* kApplicationTitle = "DRUN Trade KV";

// Counterparties are the firms of TYPE bit 0 or 7; no type is excluded.
inline constexpr uint32_t kCpFirmTypeMask = 0x81;
inline constexpr uint32_t kCpFirmTypeNotMask = 0;

// The central counterparty of liquidation netting: its firm code in the
// trading system (the operator's code of this deployment) and its account.
inline constexpr const char* kCentralCounterpartyFirmID = "MC0000600000";
inline constexpr const char* kCentralCounterpartyAccount = "S02+00000F00";
// Set by the start-up and read by the liquidation-netting dialog.
extern QString CentralCounterpartyFirmID;
extern QString CentralCounterpartyAccount;

// ---- What the start-up registers ----

// The registries the start-up writes to, each owned by another layer.
// ProgramRegistries are the program's own; tests record the calls instead.
class IStartupRegistries {
public:
  virtual ~IStartupRegistries() = default;
  // An interface-configuration document of the program's resources.
  virtual void RegisterHBConfiguration(const QString& Name) = 0;
  // A language source of the program's resources.
  virtual void AddLanguageResource(const QString& Name) = 0;
  // Classes other code creates by name.
  virtual void RegisterClasses(const QStringList& ClassNames) = 0;
  virtual void RegisterNonModalDialogs(const QStringList& ClassNames) = 0;
  // One validator object, of the class named, under every name of the list.
  virtual void RegisterValidator(const QStringList& Transactions, const QString& ValidatorClass,
                                 std::unique_ptr<transactions::TTransactionValidator> Validator) = 0;
};
IStartupRegistries& ProgramRegistries();

// The lists the start-up registers, in their order.
const QStringList& ConfigurationResources();
const QStringList& LanguageResources();
const QStringList& CreatableClasses();
const QStringList& NonModalDialogs();

// One validator registration: the transactions and the class of the one
// object made for all of them.
struct TValidatorRegistration {
  QStringList Transactions;
  QString ValidatorClass;
  std::function<std::unique_ptr<transactions::TTransactionValidator>()> Create;
};
const std::vector<TValidatorRegistration>& ValidatorRegistrations();

// The edition's validators whose checks are not built yet are registered as
// this: it keeps its class name and lets every transaction go on (Yes, 6),
// interactively and in batches. The validator's own unit replaces it by
// registering the real class under the name (SetValidatorClass).
void SetValidatorClass(const QString& ValidatorClass,
                       std::function<std::unique_ptr<transactions::TTransactionValidator>()> Create);
// The class a stand-in validator stands for; empty for any other validator.
QString StandInValidatorClass(const transactions::TTransactionValidator* Validator);

// ---- Classes found by name ----

// The creatable classes: names registered by the start-up, which their own
// units complete with how they are made once they exist (dialogs through the
// transaction dialog registry, frames through SetCreatableClass).
using TCreatableClass = std::function<QObject*(QObject* Owner)>;
void SetCreatableClass(const QString& ClassName, TCreatableClass Create);
bool IsCreatableClass(const QString& ClassName);
// How to make the class; empty while its unit has not registered it.
TCreatableClass FindCreatableClass(const QString& ClassName);

// ---- The data modules and the main window ----

// How the program block makes a data module; Owner is the application.
using TFormFactory = std::function<QObject*(QObject* Owner)>;
struct TFormClass {
  QString ClassName;
  TFormFactory Create;  // empty: the class is not built yet
};
// The class the program block makes its reports module of; the start-up sets
// the edition's.
extern TFormClass mdlReportsClass;

// A data module's unit registers its class here when it is built; the
// program block makes a stand-in module of a class no unit registered.
void RegisterFormClass(const QString& ClassName, TFormFactory Create);
TFormFactory FindFormClass(const QString& ClassName);

// Stands in for a data module whose class is not built yet: it carries the
// class name, is named after the module's instance variable, and does nothing.
class TmdlStandIn : public foundation::TDataModule {
  Q_OBJECT

public:
  TmdlStandIn(const QString& ClassName, const QString& InstanceName, QObject* Owner);
  const QString& ClassName() const { return fClassName; }

private:
  QString fClassName;
};

// One form the program block made, in creation order. Guarded: the list
// outlives forms freed with their owner, whose entries then read nullptr.
struct TProgramForm {
  QString ClassName;
  QString Instance;
  QPointer<QObject> Object;
  bool StandIn = false;
};

// The program's forms after the block has run (the main window last).
const std::vector<TProgramForm>& ProgramForms();
// The form kept in the instance variable of that name; nullptr before and
// once it is freed.
QObject* ProgramForm(const QString& Instance);

// The program block's steps from the interface names to the main window:
// the names, the edition's start-up (UnitInitialization with Registries),
// then Initialize (the application's own start-up, which the caller gives),
// the title, and the data modules owned by Owner, each made by its class in
// the block's order, and last the main window, which MakeMainWindow makes
// (and the caller owns).
void RunProgramBlock(QObject* Owner, IStartupRegistries& Registries, const std::function<void()>& Initialize,
                     const std::function<QObject*()>& MakeMainWindow);

// Step 2 of the block alone: the interface names and the program's identifier.
void SetInterfaceNames();

}  // namespace edition
