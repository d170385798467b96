// The layered simulated market for the administration tests, and variants of
// it: the base file and its layers copied into a temporary folder with lines
// of the layers replaced, then served by the library in place of the market
// it serves now (the library keeps the last market loaded). Logs on with the
// layers' password.
#pragma once

#include <dlfcn.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "connection/session/simulated_session.h"

namespace admintest {

class AdminMarketSession : public zyntest::SimulatedSession {
protected:
  // Serves MarketFile and logs User on; false when either fails.
  bool LogonToMarket(const std::string& MarketFile, const char* User) {
    void* library =
        dlopen((zyntest::TestFolder() + "libzynsrl.so").toStdString().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    auto loadMarket = reinterpret_cast<int32_t (*)(const char*)>(dlsym(library, "SimControlLoadMarket"));
    const bool loaded = loadMarket && loadMarket(MarketFile.c_str()) == 0;
    dlclose(library);
    if (!loaded) return false;
    QStringList params = fSim->ConnectParams(User);
    for (QString& param : params)
      if (param.startsWith(QStringLiteral("Password="))) param = QStringLiteral("Password=simtrade");
    fManager->Connect(foundation::dllLocal, "Sim", params, fStore.get(), false);
    connection::TZynClient* hb = fManager->Principal();
    return zyntest::WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); });
  }

  // The layered market with each pair's first text replaced by its second in
  // every layer; its base file's path.
  std::string MarketVariant(const std::vector<std::pair<QByteArray, QByteArray>>& Changes) {
    const QString base = QStringLiteral(ZYNSRL_MARKET_FILE);
    const QString from = QFileInfo(base).absolutePath() + QStringLiteral("/markets/");
    QDir(fVariant.path()).mkdir(QStringLiteral("markets"));
    QFile::copy(base, fVariant.path() + QStringLiteral("/market.txt"));
    for (const QString& name : QDir(from).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
      QFile in(from + name);
      if (!in.open(QIODevice::ReadOnly)) return {};
      QByteArray text = in.readAll();
      for (const auto& [was, now] : Changes) text.replace(was, now);
      QFile out(fVariant.path() + QStringLiteral("/markets/") + name);
      if (!out.open(QIODevice::WriteOnly)) return {};
      out.write(text);
    }
    return (fVariant.path() + QStringLiteral("/market.txt")).toStdString();
  }

  QTemporaryDir fVariant;
};

}  // namespace admintest
