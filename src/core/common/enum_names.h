#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Enumerations are stored, keyed and sent by their value names, never by
// their position. An enumeration opts in by specialising EnumNames with its
// names in declaration order:
//
//   enum class Colour { red, green };
//   template <> struct EnumNames<Colour> {
//       static constexpr std::array<std::string_view, 2> names{"red", "green"};
//   };
//
// and then gets toName(value), fromName<Colour>(text), enumValues<Colour>()
// and JSON conversion by name (nlohmann would otherwise write the ordinal).
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

template <NamedEnum E>
inline constexpr std::size_t enumCount = EnumNames<E>::names.size();

template <NamedEnum E>
constexpr std::string_view enumNameView(E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < enumCount<E> ? EnumNames<E>::names[index] : std::string_view();
}

// The value name, e.g. toName(StreamPlatform::youtube) == "youtube".
template <NamedEnum E>
QString toName(E value)
{
    const std::string_view name = enumNameView(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The value with that exact name, or nothing.
template <NamedEnum E>
std::optional<E> fromName(QStringView name)
{
    for (std::size_t i = 0; i < enumCount<E>; ++i) {
        const std::string_view candidate = EnumNames<E>::names[i];
        if (name == QLatin1String(candidate.data(), static_cast<qsizetype>(candidate.size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <NamedEnum E>
std::optional<E> fromName(std::string_view name)
{
    for (std::size_t i = 0; i < enumCount<E>; ++i) {
        if (EnumNames<E>::names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every value in declaration order.
template <NamedEnum E>
constexpr std::array<E, enumCount<E>> enumValues()
{
    std::array<E, enumCount<E>> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

// JSON writes and reads a named enumeration by its value name; reading a name
// that no value carries throws nlohmann's type_error.
template <NamedEnum E>
struct nlohmann::adl_serializer<E, void> {
    template <typename BasicJson>
    static void to_json(BasicJson &json, E value)
    {
        json = std::string(enumNameView(value));
    }
    template <typename BasicJson>
    static void from_json(const BasicJson &json, E &value)
    {
        const auto parsed = json.is_string() ? fromName<E>(std::string_view(json.template get_ref<const std::string &>()))
                                             : std::nullopt;
        if (!parsed)
            throw nlohmann::detail::type_error::create(302, "not a value name of this enumeration", &json);
        value = *parsed;
    }
};
