/*
 * Supplies the wording of the update dialogs and errors by key. The table of built-in texts is
 * registered once, when the single TUpdateAppTexts object is constructed, and UpdateText looks
 * keys up in that object. The texts come back with their placeholders unfilled; callers such as
 * CheckPlainTarget and SaveFile pass them through rtl::Format.
 */
#include "connection/update/update_texts.h"

#include "foundation/text/built_in_texts.h"

#include <utility>

namespace connection {
namespace {

// Each pair is a key and its text. Keys are plain strings repeated at the call sites, so the
// compiler does not notice a misspelt or renamed one. Placeholders have to agree with the caller's
// arguments in number, order and type: "BadTarget" is given the target and then the root, so
// "../x" under "/upd" reads: The update list names "../x", which lies outside the folder "/upd".
// In "BadOSHint", "%0:s" takes the first argument again by its index. The tabs in "FilesHeader"
// separate its column titles, the first of which is blank.
const std::pair<const char16_t*, const char16_t*> kTexts[] = {
    {u"Download", u"Download"},
    {u"DontDownload", u"Don't Download"},
    {u"ConfDownload", u"Download new version of %s?"},
    {u"UpdateHint",
     u"Your application version is out of date. Application update increases reliability and adds new "
     u"features.\r\n\r\nTotal update size is %d KB."},
    {u"BadOSHint",
     u"New version of %s is available, but automatic update is no longer supported on this version of operating "
     u"system.\r\n\r\nUpgrade you OS to Windows XP or later version and install the latest version of %0:s, that "
     u"can be obtained via Drun soft support team:"},
    {u"Install", u"Install"},
    {u"DontInstall", u"Don't Install"},
    {u"ConfInstall", u"Install new version of %s?"},
    {u"InstallHint",
     u"Your application version is out of date. New version of application is already downloaded to your "
     u"computer. Application update increases reliability and adds new features."},
    {u"UpdaterCopyHead", u"Failed to install updater component."},
    {u"UpdaterCopyError", u"Make another attempt to install application component?"},
    {u"UpdaterCopyMsg", u"Unable to write to file \"%s\"\r\n\r\nError %d: %s."},
    {u"UpdaterCopyHint",
     u"Perhaps you don't have write permissions for specified folder. Ask your system administrator for "
     u"assistance."},
    {u"UpdaterCopyFail", u"Application update failed, because the updater component could not be installed."},
    {u"UpdaterCopyLater", u"You can make another attempt to update application at next logon."},
    {u"UpdaterRunFail", u"Application update failed, because the updater component could not be run."},
    {u"UpdaterRunMsg", u"Could not run \"%s\"\r\nError %d: %s."},
    {u"UpdaterListFail", u"Application update failed, because the modified file list could not be generated."},
    {u"BeforeUpdateMsg", u"Close all running instances of %s"},
    {u"BeforeUpdateHint",
     u"Update process will be launched now.\r\n\r\nYou must have administrative privileges to install update."},
    {u"Continue", u"Continue anyway"},
    {u"TooOldMsg", u"Your application version is out of date"},
    {u"TooOldHint",
     u"Automatic update is not supported. Install at least version %s.\r\n\r\nLatest version can be obtained via "
     u"Drun soft support team:"},
    {u"TooOldSupport", u"Phone: +7 (495) 000-00-00\r\nE-mail: support@drun-soft.example"},
    {u"TooNewMsg", u"This version of the application is not supported by the Trading System"},
    {u"TooNewHint",
     u"Probably you are using the test version of the application which functionality is not yet supported by "
     u"the Trading System.\r\n\r\nTrading System does not support versions higher than %s."},
    {u"BeforeUpdateHintNotElevated", u"Update process will be launched now."},
    {u"RemindUpdateHint", u"Don't forget to update it as soon as possible."},
    {u"RemindNotYetHint", u"If it's a test version use it at your own risk."},
    {u"BuildNumber", u"build"},
    {u"SpecialBuild", u"special issue"},
    {u"UHelperRunMsg", u"Unable to run update helper component \"%s\"\r\n\r\nError %d: %s."},
    {u"UHelperNeedHead", u"Install new version of updater component?"},
    {u"UHelperNeedText", u"New version of updater component must be installed first in order to update application."},
    {u"FilesHeader", u" \tFile name\tSize\tDate\tCRC-32"},
    // Why nothing is installed from a list that cannot be trusted.
    {u"NotAuthentic", u"The update offered by the Trading System cannot be installed"},
    {u"NoUpdateKey", u"No public key for checking updates is set up, so the update list cannot be verified."},
    {u"BadSignature", u"The signature of the update list is missing or does not match: %s"},
    {u"BadTarget", u"The update list names \"%s\", which lies outside the folder \"%s\"."},
    {u"BadDigest", u"The downloaded file \"%s\" does not match the SHA-256 digest of the update list."},
};

}  // namespace

TUpdateAppTexts::TUpdateAppTexts() : foundation::TConsts(QStringLiteral("UpdateApp")) {
  // Registration happens in the constructor body, when the TConsts base is already complete, and
  // before Instance can hand the object to anyone. No lookup through UpdateText can therefore come
  // ahead of the built-in texts.
  foundation::RegisterBuiltInTexts(*this, kTexts);
}

TUpdateAppTexts& TUpdateAppTexts::Instance() {
  // A function-local static is constructed on the first call, and the language makes that safe
  // even when several threads arrive together. It also lets static initializers elsewhere ask for
  // a text without depending on the order in which source files are initialized.
  static TUpdateAppTexts instance;
  return instance;
}

// Shorthand for callers that need one text; the first call also creates and fills the shared
// object.
QString UpdateText(const QString& Key) { return TUpdateAppTexts::Instance().GetValue(Key); }

}  // namespace connection
