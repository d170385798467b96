/*
 * Moves a user's interface settings between an XML document and fields in memory. Load lets the
 * storage base read the document, then ReadOptions fills the plain fields and ReadSections passes
 * child elements to the caption, shader and signal objects and reads the free parameters. Save
 * runs the opposite way. Each part returns to its defaults before or while it reads, so a value
 * absent from the file does not carry over from the previous user. Caption elements are matched by
 * key against one shared list of kinds, built at the first call of AppTitleKinds.
 */
#include "foundation/settings/user_profile.h"

#include <QRegularExpression>

#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace foundation {
namespace {

// "1899-12-30T17:00:00": only the time of day of a signal's start is used.
QString TimeOfDayText(rtl::TDateTime Value) {
  int hour, minute, second, msec;
  rtl::DecodeTime(Value, hour, minute, second, msec);
  return rtl::Format("1899-12-30T%.2d:%.2d:%.2d", hour, minute, second);
}

// Accepts exactly a date, a "T" and a time in whole seconds; a fraction or a zone suffix fails the
// match. The date digits are required but ignored, so "2020-01-05T08:30:00" yields 08:30. When the
// pattern does not match, Value keeps what the caller put there.
bool ReadTimeOfDay(const QString& Text, rtl::TDateTime& Value) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T(\\d{2}):(\\d{2}):(\\d{2})$"));
  const QRegularExpressionMatch m = form.match(Text.trimmed());
  if (!m.hasMatch()) return false;
  return rtl::TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, Value);
}

}  // namespace

// ---- TShaderSettings ------------------------------------------------------------

QList<TPublishedProperty> TShaderSettings::PublishedProperties() {
  return {{QStringLiteral("LifeTime"), [this] { return rtl::Variant(fLifeTime); },
           [this](const rtl::Variant& v) { fLifeTime = v.ToCardinal(); }, nullptr}};
}

void TShaderSettings::Load(rtl::XmlNode Node) {
  // Defaults come first so that a node without LifeTime gives 2000 and not the value loaded
  // before.
  SetDefaults();
  ReadPublishedProperties(Node, this, QString());
}

void TShaderSettings::Save(rtl::XmlNode Node) { WritePublishedProperties(Node, this, QString()); }

// ---- TSignalItemSettings --------------------------------------------------------

TSignalItemSettings::TSignalItemSettings(const QString& AName, const QString& ACaption, const QString& AHint)
    : Name(AName), Caption(ACaption), Hint(AHint), Options(SignalItemOption(sioEditable)) {
  SetDefaults();
}

// Options is left alone here; the constructor sets it before calling this method.
void TSignalItemSettings::SetDefaults() {
  Visible = true;
  Enabled = true;
  Remind = false;
  Startup = rtl::EncodeTime(17, 0, 0, 0);
  Interval = 900;
}

void TSignalItemSettings::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TSignalItemSettings*>(Dest)) {
    target->Visible = Visible;
    target->Enabled = Enabled;
    target->Remind = Remind;
    target->Startup = Startup;
    target->Interval = Interval;
    target->Options = Options;
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

void TSignalItemSettings::Load(rtl::XmlNode Node) {
  SetDefaults();
  Enabled = ReadStoredBoolean(Node, Enabled);
  Remind = Node.BoolAttribute(QStringLiteral("Remind"), Remind);
  // With Remind off, Startup and Interval hold the defaults of 17:00 and 900, even if the element
  // still carries attributes from a time when it was on: Save does not remove them.
  if (!Remind) return;
  rtl::TDateTime time = 0;
  // A missing or malformed start time keeps the default of 17:00.
  if (ReadTimeOfDay(Node.Attribute(QStringLiteral("Startup")), time)) Startup = time;
  Interval = Node.IntAttribute(QStringLiteral("Interval"), Interval);
}

void TSignalItemSettings::Save(rtl::XmlNode Node) {
  Node.SetText(Enabled ? QStringLiteral("1") : QStringLiteral("0"));
  Node.SetBoolAttribute(QStringLiteral("Remind"), Remind);
  if (!Remind) return;
  Node.SetAttribute(QStringLiteral("Startup"), TimeOfDayText(Startup));
  Node.SetIntAttribute(QStringLiteral("Interval"), Interval);
}

// ---- TSignalSettings ------------------------------------------------------------

TSignalSettings::TSignalSettings() {
  // Signals takes ownership of this item below; SignalBCMsgs is a second, non-owning pointer to
  // the same object.
  SignalBCMsgs = new TSignalItemSettings(
      QStringLiteral("SignalBCMsgs"),
      Translator().Translate(QStringLiteral("Signals"), QStringLiteral("SignalBCMsgs"), QStringLiteral("Received messages")),
      Translator().Translate(QStringLiteral("Signals"), QStringLiteral("SignalBCMsgs.Hint"),
                             QStringLiteral("Messages are usually sent by the system administrator to inform the "
                                            "traders. The trader can also send a message to another tarder or a firm.")));
  Signals.Add(SignalBCMsgs);
  SetDefaults();
}

TSignalSettings::~TSignalSettings() = default;

// The getters and setters refer to this object and its fields, so the returned list must not be
// used after the object is gone.
QList<TPublishedProperty> TSignalSettings::PublishedProperties() {
  auto boolean = [](bool& field) {
    // Booleans are published by name, as "True" and "False".
    return std::make_pair([&field] { return rtl::Variant(field ? QStringLiteral("True") : QStringLiteral("False")); },
                          [&field](const rtl::Variant& v) {
                            // Text that is not a boolean leaves the field as it is, which during
                            // Load means its default.
                            if (const auto b = TextToBoolean(v.ToString())) field = *b;
                          });
  };
  const auto sound = boolean(SoundOn), flash = boolean(FlashOn), replay = boolean(Replay);
  return {
      {QStringLiteral("SoundOn"), sound.first, sound.second, nullptr},
      {QStringLiteral("FlashOn"), flash.first, flash.second, nullptr},
      {QStringLiteral("Replay"), replay.first, replay.second, nullptr},
      {QStringLiteral("SoundWav"), [this] { return rtl::Variant(SoundWav); },
       [this](const rtl::Variant& v) { SoundWav = v.ToString(); }, nullptr},
      {QStringLiteral("SignalBCMsgs"), {}, {}, SignalBCMsgs},
  };
}

void TSignalSettings::SetDefaults() {
  SoundOn = true;
  FlashOn = true;
  Replay = false;
  SoundWav.clear();
  Params.Clear();
  for (int i = 0; i < Signals.Count(); ++i) Signals.GetItem(i)->SetDefaults();
}

void TSignalSettings::Load(rtl::XmlNode Node) {
  SetDefaults();
  try {
    // The order matters when something throws: a failure in the properties or in Params skips the
    // items, which then keep the defaults set above. An item without an element of its own keeps
    // them too.
    ReadPublishedProperties(Node, this, QString());
    Params.Read(Node, QStringLiteral("Params"));
    for (int i = 0; i < Signals.Count(); ++i) {
      TSignalItemSettings* item = Signals.GetItem(i);
      if (const rtl::XmlNode child = Node.FirstChild(item->Name)) item->Load(child);
    }
  } catch (const rtl::Exception&) {
  }
}

// Each item is stored in an element named by item->Name, the same key Load searches for, so
// changing a name leaves the settings saved under the old one unread.
void TSignalSettings::Save(rtl::XmlNode Node) {
  WritePublishedProperties(Node, this, QString());
  Params.Write(Node, QStringLiteral("Params"));
  for (int i = 0; i < Signals.Count(); ++i) {
    TSignalItemSettings* item = Signals.GetItem(i);
    item->Save(Node.EnsureElement(item->Name));
  }
}

// ---- Caption elements -----------------------------------------------------------

void TAppTitleKind::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TAppTitleKind*>(Dest)) {
    target->Key = Key;
    target->DefaultCaption = DefaultCaption;
    target->DefaultVisible = DefaultVisible;
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

TAppTitleKinds::TAppTitleKinds(rtl::TPersistent* AOwner)
    : rtl::TOwnedCollection(AOwner, FactoryOf<TAppTitleKind>()) {}

void TAppTitleKinds::AddKinds() {
  AddKind(QStringLiteral("UserId"), QStringLiteral("User Identifier"), true);
  AddKind(QStringLiteral("ProfileName"), QStringLiteral("Connection Profile Name"), true);
}

void TAppTitleKinds::AddKind(const QString& Key, const QString& Caption, bool Visible) {
  if (Key.isEmpty()) return;
  auto* kind = static_cast<TAppTitleKind*>(Add());
  kind->Key = Key;
  kind->DefaultCaption = Caption;
  kind->DefaultVisible = Visible;
}

// AddKind does not refuse a key that is already present, so the direction of this search decides
// which duplicate is returned.
TAppTitleKind* TAppTitleKinds::Kind(const QString& Key) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Key == Key) return GetItem(i);
  return nullptr;
}

TAppTitleKindsClass AppTitleKindsClass = nullptr;

// AppTitleKindsClass is consulted only in the initialiser of the static, which runs once, so
// assigning it later changes nothing. A factory set there must return an object, because the
// result is dereferenced here.
TAppTitleKinds& AppTitleKinds() {
  static const std::unique_ptr<TAppTitleKinds> kinds =
      AppTitleKindsClass ? AppTitleKindsClass() : MakeAppTitleKinds<TAppTitleKinds>();
  return *kinds;
}

void TAppTitleConstant::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TAppTitleConstant*>(Dest)) {
    // An element without a kind passes null, which InitKind ignores: the target then keeps its own
    // kind and takes over only Visible.
    target->InitKind(fKind.get());
    target->Visible = Visible;
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

// The kind is copied into an object this element owns, so the element never points into the shared
// list. A second call reuses that object.
void TAppTitleConstant::InitKind(const TAppTitleKind* AKind) {
  if (!AKind) return;
  if (!fKind) fKind = std::make_unique<TAppTitleKind>();
  fKind->Assign(AKind);
}

QString TAppTitleConstant::Name() const {
  if (!fKind) return QString();
  return Translator().Translate(QStringLiteral("AppTitleConsts"), fKind->Key, fKind->DefaultCaption);
}

// Constructing the list already calls AppTitleKinds, and TZarelProfile holds such a list by value.
// AppTitleKindsClass must therefore be set before the first profile is constructed, not merely
// before one is loaded.
TAppTitleConstants::TAppTitleConstants(rtl::TPersistent* AOwner)
    : rtl::TOwnedCollection(AOwner, FactoryOf<TAppTitleConstant>()) {
  AddMissingKinds();
}

TAppTitleConstant* TAppTitleConstants::Find(const QString& AKindKey) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Key() == AKindKey) return GetItem(i);
  return nullptr;
}

// Kinds already in the list keep their place and visibility; the others are appended in the order
// of the shared list. With UserId and ProfileName on offer and a list holding only a hidden
// ProfileName, the result is ProfileName, still hidden, followed by UserId, visible.
void TAppTitleConstants::AddMissingKinds() {
  const TAppTitleKinds& kinds = AppTitleKinds();
  for (int i = 0; i < kinds.Count(); ++i) {
    const TAppTitleKind* kind = kinds.GetItem(i);
    if (Find(kind->Key)) continue;
    TAppTitleConstant* element = Add();
    element->InitKind(kind);
    element->Visible = kind->DefaultVisible;
  }
}

void TAppTitleConstants::Load(rtl::XmlNode Node) {
  const rtl::UpdateBracket update(*this);
  Clear();
  for (const rtl::XmlNode& child : Node.Elements(QStringLiteral("const"))) {
    TAppTitleConstant* element = Add();
    const TAppTitleKind* kind = AppTitleKinds().Kind(child.Attribute(QStringLiteral("Id")));
    // An unknown key has no kind to copy, so the element just added is taken out again.
    if (!kind) {
      Delete(element->Index());
      continue;
    }
    element->InitKind(kind);
    // An entry without "Visible" counts as hidden; the kind's DefaultVisible applies only to kinds
    // the file does not list.
    element->Visible = child.BoolAttribute(QStringLiteral("Visible"), false);
  }
  AddMissingKinds();
}

void TAppTitleConstants::Save(rtl::XmlNode Node) {
  // Each pass removes one old entry until none is left. The entries are appended afresh below, so
  // without this every save would add another set.
  while (Node.RemoveChild(QStringLiteral("const"))) {
  }
  for (int i = 0; i < Count(); ++i) {
    rtl::XmlNode child = Node.AppendElement(QStringLiteral("const"));
    child.Clear();
    child.SetAttribute(QStringLiteral("Id"), GetItem(i)->Key());
    child.SetBoolAttribute(QStringLiteral("Visible"), GetItem(i)->Visible);
  }
}

// ---- TZarelProfile --------------------------------------------------------------

TZarelProfile::TZarelProfile() : TSettingsStorage(QString(), QStringLiteral("profile"), true) {}

// Detaches from the manager while the profile's own members still exist; they are destroyed after
// this body.
TZarelProfile::~TZarelProfile() { SetManager(nullptr); }

void TZarelProfile::InitFileName(const QString& AFileName) { InitStorage(AFileName, QStringLiteral("profile"), true); }

std::unique_ptr<TSignalSettings> TZarelProfile::CreateSignalSettings() { return std::make_unique<TSignalSettings>(); }

// Creation waits for the first use because CreateSignalSettings is virtual: called from the
// constructor, it would run this class's version even for a derived profile.
TSignalSettings& TZarelProfile::SignalSettings() {
  if (!fSignalSettings) fSignalSettings = CreateSignalSettings();
  return *fSignalSettings;
}

// Save creates "Options", and from then on that element is the one read; options still lying
// directly under the root are ignored.
void TZarelProfile::Load() {
  TSettingsStorage::Load();
  const rtl::XmlNode root = Document().DocumentElement();
  const rtl::XmlNode options = root.FirstChild(QStringLiteral("Options"));
  // Older releases kept the options straight under the document element.
  ReadOptions(options ? options : root);
  ReadSections(root);
}

// Supplies ShowLayerCaptions when the profile has no element for it. The value is the
// "LayerCaptions" attribute found under Desktop and Bars in the layout, and true when the manager
// is not a TZarelSettingsManager or the attribute is missing.
bool TZarelProfile::LayoutShowsLayerCaptions() {
  auto* manager = dynamic_cast<TZarelSettingsManager*>(Manager());
  if (!manager) return true;
  TZarelLayouts* layouts = manager->Layouts();
  // The profile loads when the user or folder changes, and may come before the
  // layouts in the manager's order: read the current user's file, not the
  // desktop the previous user left in memory (which was saved just before).
  if (layouts->Exists(false)) layouts->Load();
  const rtl::XmlNode session = layouts->Find(QString(), false);
  return session.FirstChild(QStringLiteral("Desktop"))
      .FirstChild(QStringLiteral("Bars"))
      .BoolAttribute(QStringLiteral("LayerCaptions"), true);
}

// Every field is assigned on each load, with a default where its element is missing, so no
// separate reset is needed.
void TZarelProfile::ReadOptions(rtl::XmlNode Options) {
  ShowUrgentMessages = ReadBooleanOption(Options, QStringLiteral("ShowUrgentMessages"), true);
  PrettyColumnNames = ReadBooleanOption(Options, QStringLiteral("PrettyColumnNames"), true);
  ModalDialogs = ReadBooleanOption(Options, QStringLiteral("ModalDialogs"), false);
  SecsSortOrder = ReadTextOption(Options, QStringLiteral("SecsSortOrder"), QString());
  // Presence is tested before the value because a missing element hands the decision to the layout
  // and not to a fixed default.
  if (Options.FirstChild(QStringLiteral("ShowLayerCaptions")))
    ShowLayerCaptions = ReadBooleanOption(Options, QStringLiteral("ShowLayerCaptions"), true);
  else
    ShowLayerCaptions = LayoutShowsLayerCaptions();
  ShowLayerPreviews = ReadBooleanOption(Options, QStringLiteral("ShowLayerPreviews"), true);
  ChartsTouched = ReadBooleanOption(Options, QStringLiteral("ChartsTouched"), false);
}

void TZarelProfile::ReadSections(rtl::XmlNode Root) {
  // A missing section gives that section's defaults rather than what the
  // previous user left in memory.
  fAppTitleConstants.Load(Root.FirstChild(QStringLiteral("ShowInTitle")));
  fShaderSettings.Load(Root.FirstChild(QStringLiteral("Shaders")));
  // The other sections reset themselves in their own Load; the parameter set has to be cleared
  // here.
  fAdditionalParams.Clear();
  fAdditionalParams.Read(Root, QStringLiteral("Additional"));
  SignalSettings().Load(Root.FirstChild(QStringLiteral("Signals")));
}

void TZarelProfile::WriteOptions(rtl::XmlNode Options) {
  WriteBooleanOption(Options, QStringLiteral("ShowUrgentMessages"), ShowUrgentMessages);
  WriteBooleanOption(Options, QStringLiteral("PrettyColumnNames"), PrettyColumnNames);
  WriteTextOption(Options, QStringLiteral("SecsSortOrder"), SecsSortOrder);
  // Only false is stored; for true the element is removed. A saved false is read back directly,
  // while after true the next load finds no element and takes the answer of
  // LayoutShowsLayerCaptions.
  if (ShowLayerCaptions)
    Options.RemoveChild(QStringLiteral("ShowLayerCaptions"));
  else
    WriteBooleanOption(Options, QStringLiteral("ShowLayerCaptions"), false);
  WriteBooleanOption(Options, QStringLiteral("ShowLayerPreviews"), ShowLayerPreviews);
  WriteBooleanOption(Options, QStringLiteral("ChartsTouched"), ChartsTouched);
}

void TZarelProfile::WriteSections(rtl::XmlNode Root) {
  SignalSettings().Save(Root.EnsureElement(QStringLiteral("Signals")));
  fAppTitleConstants.Save(Root.EnsureElement(QStringLiteral("ShowInTitle")));
  fShaderSettings.Save(Root.EnsureElement(QStringLiteral("Shaders")));
  fAdditionalParams.Write(Root, QStringLiteral("Additional"));
}

// The fields must reach the document before the base class saves it, or the file would receive the
// earlier values. Elements not named in the write methods stay in the document, among them
// "ValueSets", which TZarelDatasets takes over in its own Load.
void TZarelProfile::Save() {
  const rtl::XmlNode root = Document().DocumentElement();
  WriteOptions(root.EnsureElement(QStringLiteral("Options")));
  WriteSections(root);
  TSettingsStorage::Save();
}

}  // namespace foundation
