// The quotes and requests-for-quotes module on the auxiliary connection. The
// deposit module makes it and tells it when the auxiliary session connects;
// it holds no actions yet. One instance at a time (Instance).
// User-interface thread only.
#pragma once

#include <QObject>

#include "quotes/deposit_module.h"

namespace quotes {

class TmdlQuotes : public TmdlBasePlugin {
  Q_OBJECT

public:
  explicit TmdlQuotes(QObject* Owner = nullptr);
  ~TmdlQuotes() override;

  // The module that exists, or none.
  static TmdlQuotes* Instance();

  // The auxiliary session's connect job succeeded.
  void ConnectedToIvra() {}
};

}  // namespace quotes
