/*
 * Makes the edition's plug-in packages known and passes client credentials to the plug-ins that
 * need them. The credentials come from a JSON file in the program folder, accepted only after
 * checks of its type, owner, permissions and content. TKvPluginManager::Setup picks a key, reads
 * the entry for the running build and hands the plug-in a text of settings. A refused file is
 * reported and that plug-in is left out, while the others go on. A command-line switch, read once
 * and remembered, decides which PQL entry is used.
 */
#include "edition/kv_plugins.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "forms/application.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "quotes/deposit_module.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "shell/main_window.h"

namespace edition {

namespace {

const char* const kCredentialsFileName = "plugin_credentials.json";
// These keys name entries inside a build's section of the credentials file, so renaming one
// requires the same change in deployed files.
const char* const kPqlKey = "PqlPlugin";
const char* const kPqlVariantKey = "PqlPluginRudur";
const char* const kChatKey = "ChatPlugin";

// The packages in the order they are made known; the deposit module comes after the fourth.
const char* const kKnownPackages[] = {"rkVRG", "rkPQL", "rkOZTA", "rkChat", "rkDeposit"};
// Counts packages from one: after "rkChat" and before "rkDeposit".
constexpr int kDepositAfter = 4;

// Empty until the command line has been read, which keeps "not read yet" apart from false.
std::optional<bool> gSwitchAbsent;

QString PluginText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

struct TClientCredentials {
  QString ClientID;
  QString ClientSecret;
};

// The credentials of Key for this build kind, from the deployment's file;
// none, with the reason in Refusal, when the file may not be used or lacks
// them. Neither the reason nor anything else here repeats a value.
std::optional<TClientCredentials> ReadCredentials(const QString& Folder, const QString& Key, QString& Refusal) {
  const QString path = PluginCredentialsFile(Folder);
  struct stat info {};
  // stat follows symbolic links, so the type, owner and mode checked below are those of the link's
  // target.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    Refusal = rtl::Format(PluginText("SPluginNoCredentialsFile", "the file %s does not exist"), path);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsNotFile", "%s is not a regular file"), path);
    return std::nullopt;
  }
  // A secret that other users may read is no secret: the file must be the
  // user's own and closed to everyone else.
  if (info.st_uid != ::geteuid()) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsForeign", "%s belongs to another user"), path);
    return std::nullopt;
  }
  // Only group and other bits count: mode 0600 passes, while 0640 leaves 040 after the mask and is
  // refused.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsOpen", "other users may read or change %s"), path);
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsUnreadable", "%s cannot be read"), path);
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // Well-formed JSON whose top level is an array is refused too, as the sections are looked up by
  // name.
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsInvalid", "%s is not a valid credentials file"), path);
    return std::nullopt;
  }
  const QString build = foundation::IsTestVersion() ? QStringLiteral("test") : QStringLiteral("production");
  // A missing or mistyped level turns into an empty object, so each such case ends at the
  // emptiness test below instead of needing its own check.
  const QJsonObject entry = document.object().value(build).toObject().value(Key).toObject();
  TClientCredentials credentials{entry.value(QStringLiteral("ClientID")).toString(),
                                 entry.value(QStringLiteral("ClientSecret")).toString()};
  // Both values are required; one that is not a JSON string reads as empty and counts as missing.
  if (credentials.ClientID.isEmpty() || credentials.ClientSecret.isEmpty()) {
    Refusal = rtl::Format(PluginText("SPluginCredentialsMissing", "%s holds no %s credentials for the %s build"), path,
                          Key, build);
    return std::nullopt;
  }
  return credentials;
}

QString PqlKey() {
  return QString::fromLatin1(TPqlFeatureFlag::SwitchAbsent() ? kPqlKey : kPqlVariantKey);
}

// One value as the JSON writer quotes it.
QString JsonString(const QString& Value) {
  // The value is wrapped in an array because a JSON document has an array or object at its top.
  // For ab the result is ["ab"], 6 bytes, and taking 4 from position 1 leaves "ab" with its
  // quotes.
  const QByteArray array = QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact);
  // "[" + the quoted value + "]"
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString CredentialOf(bool Secret) {
  QString refusal;
  // The empty folder selects the program's own. The reason for a refusal is dropped here, and the
  // caller sees just an empty string.
  const std::optional<TClientCredentials> found = ReadCredentials(QString(), PqlKey(), refusal);
  if (!found) return QString();
  return Secret ? found->ClientSecret : found->ClientID;
}

}  // namespace

// ---- TPqlFeatureFlag --------------------------------------------------------------

bool TPqlFeatureFlag::SwitchAbsent() {
  if (!gSwitchAbsent) ReadCommandLine();
  return *gSwitchAbsent;
}

// Stores the negation: with the switch given the value is false and PqlKey picks the variant key.
// A further call replaces the remembered answer.
void TPqlFeatureFlag::ReadCommandLine() { gSwitchAbsent = !rtl::FindCmdLineSwitch(QStringLiteral("RUDUR")); }

QString TPqlFeatureFlag::ClientID() { return CredentialOf(false); }

QString TPqlFeatureFlag::ClientSecret() { return CredentialOf(true); }

QString PluginCredentialsFile(const QString& ProgramFolder) {
  return QDir(ProgramFolder.isEmpty() ? foundation::ProgramFolder() : ProgramFolder)
      .absoluteFilePath(QString::fromLatin1(kCredentialsFileName));
}

// ---- TKvPluginManager -------------------------------------------------------------

TKvPluginManager::TKvPluginManager(QObject* Owner, const QString& ProgramFolder)
    : TPluginManager(Owner, ProgramFolder), fProgramFolder(ProgramFolder) {}

void TKvPluginManager::RegisterKnownPlugins() {
  int count = 0;
  for (const char* package : kKnownPackages) {
    AddKnownPlugin(QString::fromLatin1(package) + QStringLiteral(".so"));
    // The count is raised before the comparison, so the deposit module is made exactly once,
    // straight after the fourth package.
    if (++count != kDepositAfter) continue;
    auto* deposit = new quotes::TmdlDeposit(Owner());  // owned by the main window
    deposit->CompleteCreation();
  }
}

QString TKvPluginManager::SetupText(const QString& GrantType, const QString& ClientID, const QString& ClientSecret) {
  // Gives members without the enclosing braces. All three values are passed to a single arg call,
  // so a "%1" inside a credential is not taken for a placeholder.
  return QStringLiteral("\"GrantType\": %1, \"ClientID\": %2, \"ClientSecret\": %3")
      .arg(JsonString(GrantType), JsonString(ClientID), JsonString(ClientSecret));
}

void TKvPluginManager::SetupWithCredentials(const QString& Name, const QString& GrantType, const QString& Key) {
  bool loaded = false;
  for (int i = 0; i < PluginCount() && !loaded; ++i) loaded = Plugin(i)->PluginName() == Name;
  // PluginSetup skips a plug-in that is not loaded; so do its credentials.
  if (!loaded) return;
  QString refusal;
  const std::optional<TClientCredentials> credentials = ReadCredentials(fProgramFolder, Key, refusal);
  if (!credentials) {
    // Reported, not thrown, so that Setup continues with the plug-ins after this one.
    forms::HandleException(rtl::Exception(
        rtl::Format(PluginText("SPluginSetupSkipped", "%s was not set up: %s"), Name, refusal)));
    return;
  }
  // Must outlive the PluginSetup call, because utf16 returns a pointer into this string's own
  // buffer.
  const QString text = SetupText(GrantType, credentials->ClientID, credentials->ClientSecret);
  PluginSetup(Name, const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

void TKvPluginManager::Setup() {
  SetupWithCredentials(QStringLiteral("PqlPlugin"), QStringLiteral("terminal_ivra_eq"), PqlKey());
  // This plug-in takes no settings text and needs no credentials.
  PluginSetup(QStringLiteral("OztPlugin"), nullptr);
  SetupWithCredentials(QStringLiteral("ChatPlugin"), QStringLiteral("password"), QString::fromLatin1(kChatKey));
}

void InstallKvPluginManager() {
  // Only a factory is handed over here; the manager itself is made when that is called with its
  // owner.
  shell::TfmBaseMain::SetPluginManagerClassBeforeCreation(
      [](QObject* Owner) { return shell::CreatePluginManager<TKvPluginManager>(Owner); });
}

}  // namespace edition
