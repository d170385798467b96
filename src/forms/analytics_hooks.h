// What the widget layer adds to the application analytics (foundation/
// app_analytics.h): every change of the focused widget, and every exception
// the application catches at the top (an abort excepted), reported before it
// is shown. User-interface thread only.
#pragma once

namespace forms {

// Once, after the application object and the exception handler are set up;
// later calls do nothing. The handler set before stays in charge of showing.
void InstallAnalyticsHooks();

}  // namespace forms
