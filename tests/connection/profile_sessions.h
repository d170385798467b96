// The sessions the connection-profile tests edit: the trading, the clearing
// and one auxiliary session, as the facade of a terminal with all three lists them.
#pragma once

#include <QList>

#include "connection/session/profile_text.h"

namespace zyntest {

inline const QList<connection::TProfileSession> kProfileSessions{
    {"HB", "Trading System", connection::TSessionRole::Trading},
    {"RE", "Clearing System", connection::TSessionRole::Clearing},
    {"AUX", "Auxiliary", connection::TSessionRole::Auxiliary}};

}  // namespace zyntest
