// A finished transaction of the auxiliary service with one reply (its message
// code, text and parameters), for the dialogs' completion handlers.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/library/jobs.h"
#include "zynsrl/zynsrl_api.h"

namespace qtest {

// The replies are built in the constructor, so a completion handler can read a ReplyJob at once
// without it ever being run.
class ReplyJob : public connection::TZarelExecuteJob {
public:
  ReplyJob(bool Success, const char* Text, int32_t MsgCode, std::vector<std::pair<std::string, std::string>> Params)
      : TZarelExecuteJob(QStringLiteral("DEPOSIT_ORDER"), {}), fText(Text), fParams(std::move(Params)) {
    // A failure carries -8 here and in the reply's ErrCode below. The text goes into the result
    // only on failure; on success it travels in the reply's MsgText alone.
    SetResult(Success, Success ? 0 : -8, QString(), Success ? QString() : QString::fromUtf8(Text), QString());
    std::vector<TZynTransParam> params;
    // Binding by reference matters: the c_str() pointers then refer to strings held in fParams,
    // not to loop copies that die with each pass.
    for (const auto& [name, value] : fParams) params.push_back({name.c_str(), value.c_str()});
    TZynTransReply reply{};
    reply.ErrCode = Success ? 0 : -8;
    reply.MsgCode = MsgCode;
    reply.MsgText = fText.c_str();
    reply.ParamCount = int32_t(params.size());
    reply.Params = params.empty() ? nullptr : params.data();
    Replies() = std::make_unique<connection::TZarelExecuteReplies>();
    Replies()->push_back(std::make_unique<connection::TZarelExecuteReply>(reply));
  }

private:
  std::string fText;
  std::vector<std::pair<std::string, std::string>> fParams;
};

}  // namespace qtest
