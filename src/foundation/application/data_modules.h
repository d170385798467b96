// The non-visual containers of the application (data modules) in the order
// they were created, and the forms as the widget layer lists them. The
// broadcast bus registers both when it is made: every data module first,
// then every form. The widget layer installs its form list at start-up.
// User-interface thread only.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace foundation {

// A data module: on the application's list from its construction to its
// destruction. A module's content is built by its constructor; whoever
// creates it then calls CompleteCreation, which runs Loaded (a constructor
// cannot reach the overrides of its subclasses).
class TDataModule : public QObject {
  Q_OBJECT

public:
  explicit TDataModule(QObject* Owner = nullptr);
  ~TDataModule() override;
  TDataModule(const TDataModule&) = delete;
  TDataModule& operator=(const TDataModule&) = delete;

  void CompleteCreation() { Loaded(); }

protected:
  virtual void Loaded() {}
};

// The data modules that exist, in creation order.
const std::vector<TDataModule*>& DataModules();

// The application's forms in their creation order, as the widget layer keeps
// them; none until it installs its list.
using TFormEnumerator = std::function<std::vector<QObject*>()>;
void SetFormEnumerator(TFormEnumerator Enumerator);
std::vector<QObject*> ApplicationForms();

}  // namespace foundation
