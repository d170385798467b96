// The session road's tests over the shared simulated session
// (simulated_session.h): SetUp composes it, TearDown takes it down.
#pragma once

#include <gtest/gtest.h>

#include "connection/session/simulated_session.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using zyntest::WaitUntil;

class SessionRoadFixture : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

}  // namespace
