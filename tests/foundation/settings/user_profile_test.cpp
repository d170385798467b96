/*
 * Drives the user profile through the settings manager and checks what it writes, what it reads
 * back and which defaults fill the gaps. A test seeds profile.xml before SetUserID, or changes the
 * profile's fields and lets the manager store them. Several tests never call Save: they count on
 * changes being kept when the manager is destroyed or the user is switched. The profile object
 * stays the same across a switch, so values of one user must not remain in it for the next.
 */
#include "foundation/settings/user_profile.h"
#include "foundation/settings_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/date_time.h"

namespace foundation {
using namespace settings_test;

namespace {

QString ProfilePath(const SettingsSandbox& Box, const QString& User = "U") {
  return Box.Base() + "Profiles/" + User + "/profile.xml";
}

// Writes each caption element as its key with "+" for visible or "-" for hidden, in display order,
// as in "ProfileName+,UserId-".
QString CaptionOrder(TZarelProfile* P) {
  QStringList parts;
  for (int i = 0; i < P->AppTitleConstants().Count(); ++i) {
    const TAppTitleConstant* c = P->AppTitleConstants().GetItem(i);
    parts << c->Key() + (c->Visible ? "+" : "-");
  }
  return parts.join(',');
}

}  // namespace

TEST(UserProfile, NewProfileIsWrittenInTheFixedOrder) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  m->Profile()->Save();
  // The comparison is byte for byte, so a moved element or a changed indent fails it. Values left
  // at their defaults are partly omitted: ShowLayerCaptions does not appear, nor do Startup and
  // Interval on SignalBCMsgs.
  EXPECT_EQ(ReadFile(ProfilePath(box)), kUtf8XmlHead +
                                            "<profile>\n"
                                            "  <Options>\n"
                                            "    <ShowUrgentMessages>1</ShowUrgentMessages>\n"
                                            "    <PrettyColumnNames>1</PrettyColumnNames>\n"
                                            "    <SecsSortOrder />\n"
                                            "    <ShowLayerPreviews>1</ShowLayerPreviews>\n"
                                            "    <ChartsTouched>0</ChartsTouched>\n"
                                            "  </Options>\n"
                                            "  <Signals>\n"
                                            "    <SoundOn text=\"True\" />\n"
                                            "    <FlashOn text=\"True\" />\n"
                                            "    <Replay text=\"False\" />\n"
                                            "    <SoundWav text=\"\" />\n"
                                            "    <SignalBCMsgs Remind=\"0\">1</SignalBCMsgs>\n"
                                            "  </Signals>\n"
                                            "  <ShowInTitle>\n"
                                            "    <const Id=\"UserId\" Visible=\"1\" />\n"
                                            "    <const Id=\"ProfileName\" Visible=\"1\" />\n"
                                            "  </ShowInTitle>\n"
                                            "  <Shaders>\n"
                                            "    <LifeTime value=\"2000\" />\n"
                                            "  </Shaders>\n"
                                            "</profile>\n");
  bool skipped = false;
  // Without xmllint on the machine the result is empty too, so this check then passes without
  // having tested anything.
  EXPECT_EQ(XmlLint(ProfilePath(box), &skipped), QString());
}

TEST(UserProfile, EverythingReadsBackAfterARestart) {
  SettingsSandbox box;
  {
    // The block ends the life of this manager, and that stores the profile; there is no call to
    // Save. The second manager below therefore starts from the file alone.
    auto m = box.MakeManager();
    m->SetUserID("U");
    TZarelProfile* p = m->Profile();
    p->ShowUrgentMessages = false;
    p->PrettyColumnNames = false;
    p->SecsSortOrder = "SECCODE desc";
    p->ShowLayerCaptions = false;
    p->ShowLayerPreviews = false;
    p->ChartsTouched = true;
    p->ShaderSettings().SetLifeTime(750);
    p->SignalSettings().SoundOn = false;
    // The ampersand has to be escaped in the XML and come back unchanged.
    p->SignalSettings().SoundWav = "bell & whistle.wav";
    TSignalItemSettings* item = p->SignalSettings().SignalBCMsgs;
    item->Enabled = false;
    item->Remind = true;
    // A time without a date is a fraction of a day, here 9.5 / 24, about 0.396. Day zero is
    // 1899-12-30, which explains the date in the text expected below.
    item->Startup = rtl::EncodeTime(9, 30, 0, 0);
    item->Interval = 60;
    // Hiding comes before moving: item 0 is still UserId here. The next line brings ProfileName to
    // the front, which gives "ProfileName+,UserId-" after the restart.
    p->AppTitleConstants().GetItem(0)->Visible = false;
    p->AppTitleConstants().GetItem(1)->SetIndex(0);
  }
  const QByteArray file = ReadFile(ProfilePath(box));
  EXPECT_TRUE(file.contains("<SignalBCMsgs Remind=\"1\" Startup=\"1899-12-30T09:30:00\" Interval=\"60\">0</SignalBCMsgs>"))
      << file.toStdString();
  EXPECT_TRUE(file.contains("<ShowLayerCaptions>0</ShowLayerCaptions>"));

  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelProfile* p = m->Profile();
  EXPECT_FALSE(p->ShowUrgentMessages);
  EXPECT_FALSE(p->PrettyColumnNames);
  EXPECT_EQ(p->SecsSortOrder, QString("SECCODE desc"));
  EXPECT_FALSE(p->ShowLayerCaptions);
  EXPECT_FALSE(p->ShowLayerPreviews);
  EXPECT_TRUE(p->ChartsTouched);
  EXPECT_EQ(p->ShaderSettings().LifeTime(), 750u);
  EXPECT_FALSE(p->SignalSettings().SoundOn);
  // FlashOn was not changed above, so it must still have its default of true beside the altered
  // SoundOn.
  EXPECT_TRUE(p->SignalSettings().FlashOn);
  EXPECT_EQ(p->SignalSettings().SoundWav, QString("bell & whistle.wav"));
  const TSignalItemSettings* item = p->SignalSettings().SignalBCMsgs;
  EXPECT_FALSE(item->Enabled);
  EXPECT_TRUE(item->Remind);
  EXPECT_DOUBLE_EQ(item->Startup, rtl::EncodeTime(9, 30, 0, 0));
  EXPECT_EQ(item->Interval, 60);
  EXPECT_EQ(CaptionOrder(p), QString("ProfileName+,UserId-"));
}

TEST(UserProfile, OptionsOfOlderReleasesUnderTheRootAreRead) {
  SettingsSandbox box;
  // These values stand directly under the root with no Options element, and must still reach the
  // same fields.
  WriteFile(ProfilePath(box), "<profile><ShowUrgentMessages>0</ShowUrgentMessages><ModalDialogs>1</ModalDialogs>"
                              "<SecsSortOrder>SHORTNAME</SecsSortOrder></profile>");
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelProfile* p = m->Profile();
  EXPECT_FALSE(p->ShowUrgentMessages);
  EXPECT_TRUE(p->ModalDialogs);
  EXPECT_EQ(p->SecsSortOrder, QString("SHORTNAME"));
  p->Save();
  // ModalDialogs is written by the trading-engine profile, not here.
  EXPECT_FALSE(p->Document().DocumentElement().FirstChild("Options").FirstChild("ModalDialogs"));
}

TEST(UserProfile, LayerCaptionsDefaultComesFromTheSessionDesktop) {
  SettingsSandbox box;
  struct Case { const char* what; QByteArray layout; bool expect; };
  // The default is false only when the session layout says "0". An absent Bars element or an
  // absent layout file both count as true.
  const Case cases[] = {
      {"off in the desktop", "<layouts><Layout Type=\"session\"><Desktop><Bars LayerCaptions=\"0\"/></Desktop></Layout></layouts>",
       false},
      {"on in the desktop", "<layouts><Layout Type=\"session\"><Desktop><Bars LayerCaptions=\"1\"/></Desktop></Layout></layouts>",
       true},
      {"no Bars", "<layouts><Layout Type=\"session\"><Desktop/></Layout></layouts>", true},
      {"no layout file", QByteArray(), true},
  };
  for (const auto& c : cases) {
    // The cases share one sandbox, so a layout file from the previous round must not reach the
    // case that has none.
    QFile::remove(box.Base() + "Profiles/U/layout.xml");
    if (!c.layout.isEmpty()) WriteFile(box.Base() + "Profiles/U/layout.xml", c.layout);
    // Options is present but empty, so the profile gives no value of its own and the desktop has
    // to supply it.
    WriteFile(ProfilePath(box), "<profile><Options/></profile>");
    auto m = box.MakeManager();
    m->SetUserID("U");
    EXPECT_EQ(m->Profile()->ShowLayerCaptions, c.expect) << c.what;
    m->Profile()->ShowLayerCaptions = true;
    m->Profile()->Save();
    // A value of true is not written, whatever the desktop says; the restart test above shows that
    // false is.
    EXPECT_FALSE(ReadFile(ProfilePath(box)).contains("ShowLayerCaptions")) << c.what;
    QFile::remove(box.Base() + "Profiles/U/layout.xml");
  }
}

TEST(UserProfile, LayerCaptionsDefaultIsTheNewUsersDesktopAfterASwitch) {
  SettingsSandbox box;
  WriteFile(box.Base() + "Profiles/ALICE/layout.xml",
            "<layouts><Layout Type=\"session\"><Desktop><Bars LayerCaptions=\"0\"/></Desktop></Layout></layouts>");
  auto m = box.MakeManager();
  m->SetUserID("ALICE");
  EXPECT_FALSE(m->Profile()->ShowLayerCaptions);
  m->SetUserID("BOB");
  // BOB has no layout file, so true is the plain default. A false here would mean that ALICE's
  // desktop was still being consulted.
  EXPECT_TRUE(m->Profile()->ShowLayerCaptions);
  m->SetUserID("ALICE");
  EXPECT_FALSE(m->Profile()->ShowLayerCaptions);
}

TEST(UserProfile, CaptionElementsDropUnknownKeysAndAppendNewKinds) {
  SettingsSandbox box;
  WriteFile(ProfilePath(box), "<profile><ShowInTitle>"
                              "<const Id=\"ProfileName\" Visible=\"0\"/>"
                              "<const Id=\"Retired\" Visible=\"1\"/>"
                              "<const Id=\"NoVisibility\"/>"
                              "</ShowInTitle></profile>");
  auto m = box.MakeManager();
  m->SetUserID("U");
  // The file's order and visibility win for the known key. Retired and NoVisibility are dropped,
  // and UserId, which the file does not mention, is appended as visible.
  EXPECT_EQ(CaptionOrder(m->Profile()), QString("ProfileName-,UserId+"));
  EXPECT_EQ(m->Profile()->AppTitleConstants().Find("UserId")->Name(), QString("User Identifier"));
}

TEST(UserProfile, DamagedSectionsKeepWhatCanBeRead) {
  SettingsSandbox box;
  WriteFile(ProfilePath(box), "<profile>"
                              "<Shaders><LifeTime value=\"lots\"/></Shaders>"
                              "<Signals><SoundOn text=\"maybe\"/><FlashOn value=\"0\"/>"
                              "<SignalBCMsgs Remind=\"1\" Startup=\"yesterday\" Interval=\"x\">0</SignalBCMsgs></Signals>"
                              "</profile>");
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelProfile* p = m->Profile();
  // "lots" is not a number, so the default of 2000 stays.
  EXPECT_EQ(p->ShaderSettings().LifeTime(), 2000u);
  // "maybe" is no truth value and leaves the default of true, while FlashOn is read from a "value"
  // attribute although the profile itself writes "text".
  EXPECT_TRUE(p->SignalSettings().SoundOn);
  EXPECT_FALSE(p->SignalSettings().FlashOn);
  // Each part of the element is read on its own: the text 0 and Remind="1" are taken, although
  // Startup and Interval beside them are unreadable and fall back to 17:00 and 900.
  EXPECT_FALSE(p->SignalSettings().SignalBCMsgs->Enabled);
  EXPECT_TRUE(p->SignalSettings().SignalBCMsgs->Remind);
  EXPECT_DOUBLE_EQ(p->SignalSettings().SignalBCMsgs->Startup, rtl::EncodeTime(17, 0, 0, 0));
  EXPECT_EQ(p->SignalSettings().SignalBCMsgs->Interval, 900);
}

TEST(UserProfile, AnotherUserWithoutSectionsGetsDefaultsNotThePreviousUsers) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("ALICE");
  // This pointer is used across all the switches below, so the checks see the same object reloaded
  // for another user.
  TZarelProfile* p = m->Profile();
  p->ShaderSettings().SetLifeTime(10);
  p->SignalSettings().SoundOn = false;
  p->AppTitleConstants().GetItem(0)->Visible = false;
  p->SecsSortOrder = "X";
  m->SetUserID("BOB");
  // BOB has no profile file, so each value set for ALICE must return to its default and not merely
  // stay as it was.
  EXPECT_EQ(p->ShaderSettings().LifeTime(), 2000u);
  EXPECT_TRUE(p->SignalSettings().SoundOn);
  EXPECT_EQ(CaptionOrder(p), QString("UserId+,ProfileName+"));
  EXPECT_EQ(p->SecsSortOrder, QString());
  m->SetUserID("ALICE");
  // ALICE's changes were never saved explicitly; switching away from her must have kept them.
  EXPECT_EQ(p->ShaderSettings().LifeTime(), 10u);
  EXPECT_EQ(p->SecsSortOrder, QString("X"));
}

TEST(UserProfile, AdditionalParametersAreCarriedThrough) {
  SettingsSandbox box;
  WriteFile(ProfilePath(box), "<profile><Additional Enabled=\"0\"><Param Name=\"A\" value=\"1\"/><Param Name=\"\"/>"
                              "<Param Name=\"B\"><Items><Item text=\"x\"/></Items></Param></Additional></profile>");
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelProfile* p = m->Profile();
  // Three Param elements are in the file, but the one with an empty name is skipped.
  EXPECT_EQ(p->AdditionalParams().Count(), 2);
  EXPECT_FALSE(p->AdditionalParams().Enabled());
  p->Save();
  // The unnamed parameter is gone from the output as well, and the disabled state is written back.
  EXPECT_TRUE(ReadFile(ProfilePath(box))
                  .contains("  <Additional Enabled=\"0\">\n    <Param Name=\"A\" value=\"1\" />\n    <Param Name=\"B\">\n"));
}

TEST(UserProfile, CreationHookSeesTheProfileBeforeItLoads) {
  SettingsSandbox box;
  WriteFile(ProfilePath(box), "<profile><Options><ChartsTouched>1</ChartsTouched></Options></profile>");
  bool sawUnloaded = false;
  // The file holds ChartsTouched=1, so a false value proves that the hook runs before loading, and
  // the null manager that it runs before attachment. The lambda refers to a local variable; the
  // sandbox destructor clears the hook.
  OnAfterCreateSettingsProfile = [&](TZarelProfile* p) { sawUnloaded = !p->ChartsTouched && p->Manager() == nullptr; };
  auto m = box.MakeManager();
  m->SetUserID("U");
  EXPECT_TRUE(m->Profile()->ChartsTouched);
  EXPECT_TRUE(sawUnloaded);
}

}  // namespace foundation
