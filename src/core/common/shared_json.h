#pragma once

#include "core/common/json.h"

#include <memory>
#include <utility>

// An immutable JSON document shared between copies of the values that carry
// it (event metadata, raw platform messages, badge metadata), so copying an
// event for every subscriber never copies its documents.
class SharedJson {
public:
    // An empty JSON object. (Both constructors are out of line in json.cpp,
    // so the files that only carry events do not instantiate them.)
    SharedJson();
    SharedJson(Json value); // NOLINT: implicit by design

    const Json &get() const { return *_value; }
    const Json &operator*() const { return *_value; }
    const Json *operator->() const { return _value.get(); }

private:
    static const std::shared_ptr<const Json> &emptyObject();

    std::shared_ptr<const Json> _value;
};
