/*
 * Checks the path from the application's focus changes and caught exceptions to the body that
 * telemetry hands to its sender. A lambda takes the place of the sender and keeps the bodies in
 * memory, and the test parses the JSON once collection is switched off. The analytics object has
 * to be configured and enabled before the hooks are installed and the events provoked.
 */
#include "forms/analytics_hooks.h"

#include "forms/application.h"
#include "forms_test_helpers.h"
#include "foundation/telemetry/usage_telemetry.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using foundation::TAppActivity;

TEST(AnalyticsHooks, FocusChangesAndCaughtExceptionsReachTheTelemetry) {
  EnsureFormsApplication();
  std::vector<QByteArray> sent;
  foundation::TDrunAnalytics analytics;
  analytics.SetSender([&sent](const QString&, const QByteArray& Body, const QString&, int) { sent.push_back(Body); });
  analytics.SetApplicationID(QStringLiteral("app"));
  analytics.SetOptions({TAppActivity::ControlFocused, TAppActivity::Exception});
  analytics.OnPrivacyMessage = [] { return true; };
  analytics.SetEnabled(true);

  int shown = 0;
  // This handler counts the exceptions that would be shown to the user, so display and telemetry
  // can be checked separately.
  forms::OnException = [&shown](const std::exception&) { ++shown; };
  forms::InstallAnalyticsHooks();

  QWidget window;
  auto* first = new QLineEdit(&window);
  first->setObjectName(QStringLiteral("edPrice"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(first);
  window.show();
  // Qt gives keyboard focus only inside the active window, so the window is activated before
  // setFocus(), and the events are processed to deliver the change.
  QApplication::setActiveWindow(&window);
  first->setFocus();
  QApplication::processEvents();

  // The message mixes digits with a letter O to show the masking: each run of digits becomes one
  // #, so '1O0' turns into '#O#' and 250 into a single #.
  forms::HandleException(rtl::EConvertError(QStringLiteral("'1O0' is not a valid quantity for 250 lots")));
  forms::HandleException(rtl::EAbort(QStringLiteral("silent")));
  EXPECT_EQ(shown, 1);

  analytics.SetEnabled(false);
  // The handler refers to a local counter, so it is removed before the first ASSERT that could
  // leave the test early.
  forms::OnException = nullptr;
  ASSERT_EQ(sent.size(), 1u);
  const QJsonArray events = QJsonDocument::fromJson(sent[0]).object().value(QStringLiteral("events")).toArray();
  bool focused = false, crashed = false;
  for (const auto& value : events) {
    const QJsonObject e = value.toObject();
    if (e.value(QStringLiteral("event")).toString() == QStringLiteral("ControlFocus") &&
        e.value(QStringLiteral("name")).toString() == QStringLiteral("edPrice")) {
      focused = true;
      EXPECT_EQ(e.value(QStringLiteral("classname")).toString(), QStringLiteral("QLineEdit"));
    }
    if (e.value(QStringLiteral("event")).toString() == QStringLiteral("AppCrash")) {
      EXPECT_FALSE(crashed) << "the abort is not reported";
      crashed = true;
      EXPECT_EQ(e.value(QStringLiteral("text")).toString(), QStringLiteral("'#O#' is not a valid quantity for # lots"));
    }
  }
  EXPECT_TRUE(focused) << sent[0].toStdString();
  EXPECT_TRUE(crashed);
}

}  // namespace
