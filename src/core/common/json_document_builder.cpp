#include "core/common/json_document_builder.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Up to this many keys an object is searched in place (as cheap as the
// index for small objects, which nearly all are); beyond it, by the index.
constexpr std::size_t jsonKeysSearchedInPlace = 16;

// The SAX events of nlohmann's parser, building the document the way its
// own DOM builder does, but finding an object's keys in constant time.
class JsonDocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return place(Json(value)); }
    bool string(string_t &value) { return place(Json(std::move(value))); }
    bool binary(binary_t &value) { return place(Json::binary(value)); }

    bool start_object(std::size_t)
    {
        Json *object = placeContainer(Json::value_t::object);
        _stack.push_back(Open{object, {}});
        return true;
    }

    bool key(string_t &name)
    {
        Open &open = _stack.back();
        // The object's members as the vector they are (its operator[] takes keys).
        Json::object_t::Container &members = *open.value->get_ptr<Json::object_t *>();
        // Where the key already is, its value is replaced in its place.
        if (open.index) {
            const auto found = open.index->find(name);
            if (found != open.index->end()) {
                _member = &members[found->second].second;
                return true;
            }
        } else {
            for (auto &member : members) {
                if (member.first == name) {
                    _member = &member.second;
                    return true;
                }
            }
        }
        members.emplace_back(name, Json());
        _member = &members.back().second;
        if (open.index) {
            open.index->emplace(std::move(name), members.size() - 1);
        } else if (members.size() > jsonKeysSearchedInPlace) {
            open.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            open.index->reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i)
                open.index->emplace(members[i].first, i);
        }
        return true;
    }

    bool end_object()
    {
        _stack.pop_back();
        return true;
    }

    bool start_array(std::size_t)
    {
        Json *array = placeContainer(Json::value_t::array);
        _stack.push_back(Open{array, {}});
        return true;
    }

    bool end_array()
    {
        _stack.pop_back();
        return true;
    }

    // Thrown as the library's own parse throws it (a parse or range error).
    template <class Error>
    bool parse_error(std::size_t, const std::string &, const Error &error)
    {
        throw error;
    }

    Json take() { return std::move(_root); }

private:
    struct Open {
        Json *value;
        // The object's keys and their places, once it has more than a few.
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    // Puts a value where the document stands: the root, the array's end or
    // the member whose key came last. Returns where it went.
    Json *put(Json &&value)
    {
        if (_stack.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Json &parent = *_stack.back().value;
        if (parent.is_array()) {
            parent.get_ptr<Json::array_t *>()->push_back(std::move(value));
            return &parent.get_ptr<Json::array_t *>()->back();
        }
        *_member = std::move(value);
        return _member;
    }

    bool place(Json &&value)
    {
        put(std::move(value));
        return true;
    }

    Json *placeContainer(Json::value_t type) { return put(Json(type)); }

    Json _root;
    std::vector<Open> _stack;
    Json *_member = nullptr;
};

} // namespace

Json buildJsonDocument(std::string_view utf8)
{
    JsonDocumentBuilder builder;
    Json::sax_parse(utf8, &builder, Json::input_format_t::json, true, false);
    return builder.take();
}
