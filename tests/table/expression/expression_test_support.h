// A provider for expression tests: named values, a count of every Evaluate
// and Position, and a hook that lets a value depend on another expression.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression/expression.h"

namespace table_test {

class SpyProvider : public rtl::RefCounted, public table::IExpressionProvider {
public:
  void Set(const QString& name, const rtl::Variant& value) {
    const qsizetype at = names_.indexOf(name);
    if (at >= 0) {
      values_[at] = value;
    } else {
      names_ << name;
      values_.push_back(value);
    }
  }

  bool Contains(const QString& name, int32_t& index) override {
    index = static_cast<int32_t>(names_.indexOf(name));
    return index >= 0;
  }
  rtl::Variant Evaluate(int32_t index) override {
    ++evaluations[names_[index]];
    if (onEvaluate) return onEvaluate(names_[index]);
    return values_[index];
  }
  void Position(int64_t value) override {
    ++positions;
    lastPosition = value;
  }

  QMap<QString, int> evaluations;
  int positions = 0;
  int64_t lastPosition = 0;
  // When set, answers instead of the stored value.
  std::function<rtl::Variant(const QString&)> onEvaluate;

private:
  QStringList names_;
  std::vector<rtl::Variant> values_;
};

}  // namespace table_test
