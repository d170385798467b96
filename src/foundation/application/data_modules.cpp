/*
 * Keeps the list that each data module joins in its constructor and leaves in its destructor, and
 * answers the forms through an installed function.
 */
#include "foundation/application/data_modules.h"

#include <algorithm>

namespace foundation {

namespace {

// Built on first use, so a module constructed during static initialisation already finds the list.
std::vector<TDataModule*>& Modules() {
  static std::vector<TDataModule*> modules;
  return modules;
}

TFormEnumerator& FormEnumerator() {
  static TFormEnumerator enumerator;
  return enumerator;
}

}  // namespace

TDataModule::TDataModule(QObject* Owner) : QObject(Owner) { Modules().push_back(this); }

TDataModule::~TDataModule() { std::erase(Modules(), this); }

const std::vector<TDataModule*>& DataModules() { return Modules(); }

void SetFormEnumerator(TFormEnumerator Enumerator) { FormEnumerator() = std::move(Enumerator); }

std::vector<QObject*> ApplicationForms() {
  const TFormEnumerator& enumerator = FormEnumerator();
  return enumerator ? enumerator() : std::vector<QObject*>();
}

}  // namespace foundation
