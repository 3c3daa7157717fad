#pragma once

#include "core/common/json.h"

#include <memory>
#include <utility>

// An immutable JSON document shared between copies of the values that carry
// it (event metadata, raw platform messages, badge metadata), so copying an
// event for every subscriber never copies its documents.
class SharedJson {
public:
    // An empty JSON object.
    SharedJson() : _value(emptyObject()) {}
    SharedJson(Json value) : _value(std::make_shared<const Json>(std::move(value))) {} // NOLINT: implicit by design

    const Json &get() const { return *_value; }
    const Json &operator*() const { return *_value; }
    const Json *operator->() const { return _value.get(); }

private:
    static const std::shared_ptr<const Json> &emptyObject()
    {
        static const auto empty = std::make_shared<const Json>(Json::object());
        return empty;
    }

    std::shared_ptr<const Json> _value;
};
