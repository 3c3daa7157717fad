/*
 * Collects the themes a widget kind can use: one fixed built-in entry, a list fetched over HTTP,
 * and a merge of several such sources. A hosted call runs from themesFor through fetch to
 * decodeEntry, which checks each JSON entry before a descriptor leaves it, so one rejected entry
 * loses the whole hosted list. The merging catalog swallows such a failure and goes on to its next
 * source. The order of its sources matters, because a later theme can take the place of an earlier
 * one with the same id.
 */
#include "features/widgets/data/widget_theme_catalogs.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"
#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/net/http_client.h"
#include "features/widgets/data/widget_theme_templates.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <QHash>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>

namespace {

class HostedThemeCatalogTimeout : public LumoraException {
public:
    HostedThemeCatalogTimeout() : LumoraException(QStringLiteral("Widget theme catalog timed out.")) {}
    QString toString() const override { return QStringLiteral("TimeoutException: ") + message(); }
};

// False for a missing key, a non-string and a string of blanks alone. The trimming serves this
// test only: decodeEntry stores the text with its blanks.
bool hostedThemeText(const Json &entry, const char *key)
{
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string()
           && !QString::fromStdString(found->get<std::string>()).trimmed().isEmpty();
}

// The JSON library throws its own type error for a non-string, so callers test is_string first to
// keep every failure a FormatException.
QString hostedThemeString(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

QCoro::Task<QList<WidgetThemeDescriptor>> EmbeddedWidgetThemeCatalog::themesFor(QString widgetType)
{
    WidgetThemeDescriptor theme;
    theme.id = QString::fromLatin1(defaultThemeId);
    theme.widgetType = widgetType;
    theme.name = QStringLiteral("Lumora Default");
    theme.author = QStringLiteral("Lumora");
    theme.source = QStringLiteral("embedded");
    theme.themeApiVersion = 1;
    theme.supportedWidgetTypes = QStringList{widgetType};
    theme.isDefault = true;
    if (widgetType == QStringLiteral("chat") || widgetType == QStringLiteral("topLikers")
        || widgetType == QStringLiteral("topDonators"))
        theme.defaultVariables = widgetThemeStarterVariables(widgetType);
    co_return QList<WidgetThemeDescriptor>{theme};
}

// Resolving against "." drops the last path segment, so a path of "/app/boot.json" becomes
// "/app/". The trailing slash must stay: the catalog path is appended after it, and decodeEntry
// uses the path as a prefix.
HostedWidgetThemeCatalog::HostedWidgetThemeCatalog(const QUrl &bootstrapAddress, Clock &clock)
    : _baseAddress(bootstrapAddress.resolved(QUrl(QStringLiteral(".")))), _clock(clock),
      _http(std::make_unique<HttpClient>())
{
}

HostedWidgetThemeCatalog::~HostedWidgetThemeCatalog()
{
    // A fetch may still be waiting for its reply. Ending the lifetime lets it notice, on resuming,
    // that this object is gone.
    _lifetime.dispose();
}

void HostedWidgetThemeCatalog::dispose()
{
    _http->close();
}

QCoro::Task<QList<WidgetThemeDescriptor>> HostedWidgetThemeCatalog::themesFor(QString widgetType)
{
    // Races the request against the limit on the injected clock. The cancellation token is a fresh
    // one that no caller can reach, so callers have no way to stop the wait through it.
    co_return co_await firstOf<QList<WidgetThemeDescriptor>>(
        fetch(widgetType), CancellationToken(), _clock, std::chrono::milliseconds(requestTimeoutMs),
        [] { return std::make_exception_ptr(HostedThemeCatalogTimeout()); });
}

QCoro::Task<QList<WidgetThemeDescriptor>> HostedWidgetThemeCatalog::fetch(QString widgetType)
{
    // Encoding keeps the kind within one path segment: "a/b" is sent as "a%2Fb" and adds no level
    // to the path.
    const QUrl address = _baseAddress.resolved(QUrl(
        QStringLiteral("widget-web/themes/catalog/") + QString::fromLatin1(QUrl::toPercentEncoding(widgetType))));
    QNetworkRequest request(address);
    // A backstop for the clock's limit when no clock time passes.
    request.setTransferTimeout(requestTimeoutMs);
    // Taken before the suspension, since reading _lifetime afterwards could touch a destroyed
    // object.
    const LifetimeToken alive = _lifetime.token();
    const HttpResponse response = co_await _http->send(request, "GET");
    // Must stay ahead of the decoding, which calls a member that reads _baseAddress.
    if (!alive)
        co_return QList<WidgetThemeDescriptor>{};
    if (response.statusCode != 200)
        throw StateError(QStringLiteral("Widget theme catalog is unavailable."));
    Json list;
    try {
        // The parser's own message is replaced, so broken JSON and JSON that is not a list give
        // the same error.
        list = parseJson(response.body);
    } catch (const FormatException &) {
        throw FormatException(QStringLiteral("Invalid theme catalog."));
    }
    if (!list.is_array())
        throw FormatException(QStringLiteral("Invalid theme catalog."));
    QList<WidgetThemeDescriptor> themes;
    for (const Json &entry : list)
        themes.append(decodeEntry(entry, widgetType));
    co_return themes;
}

WidgetThemeDescriptor HostedWidgetThemeCatalog::decodeEntry(const Json &entry, const QString &widgetType) const
{
    const FormatException invalid(QStringLiteral("Invalid theme catalog entry."));
    if (!entry.is_object() || !hostedThemeText(entry, "id") || !hostedThemeText(entry, "name")
        || !hostedThemeText(entry, "author"))
        throw invalid;
    // The fraction is cut off before the comparison: 1.9 counts as 1 and passes, 0.9 counts as 0
    // and fails.
    const auto version = entry.find("themeApiVersion");
    if (version == entry.end() || !version->is_number() || !std::isfinite(version->get<double>())
        || std::trunc(version->get<double>()) < 1)
        throw invalid;
    const auto types = entry.find("supportedWidgetTypes");
    if (types == entry.end() || !types->is_array())
        throw invalid;
    // Repeats are dropped and the first order is kept, so chat, chat, topLikers is stored as chat,
    // topLikers.
    QStringList supported;
    for (const Json &type : *types) {
        if (!type.is_string())
            throw invalid;
        if (!supported.contains(hostedThemeString(type)))
            supported.append(hostedThemeString(type));
    }
    const auto preview = entry.find("previewAsset");
    if (preview == entry.end() || !preview->is_string() || preview->get<std::string>().empty())
        throw invalid;
    const auto isDefault = entry.find("isDefault");
    if (isDefault == entry.end() || !isDefault->is_boolean())
        throw invalid;
    // An empty list is well formed but fails here, as it cannot contain the requested kind.
    if (!supported.contains(widgetType))
        throw FormatException(QStringLiteral("Theme catalog returned an incompatible entry."));

    WidgetThemeDescriptor theme;
    // The null default makes a missing key and an explicit null the same: both leave the variables
    // empty.
    const Json variables = entry.value("defaultVariables", Json());
    if (!variables.is_null()) {
        if (!variables.is_object())
            throw FormatException(QStringLiteral("Theme defaultVariables must be an object."));
        for (auto variable = variables.begin(); variable != variables.end(); ++variable) {
            // Name and value are both tested: "color" with "red" fails on its name, "--lm-gap"
            // with 4 on its type.
            if (!QString::fromStdString(variable.key()).startsWith(QStringLiteral("--lm-")) || !variable.value().is_string())
                throw FormatException(QStringLiteral("Theme defaultVariables must contain --lm-* string values."));
            theme.defaultVariables.append({QString::fromStdString(variable.key()), hostedThemeString(variable.value())});
        }
    }
    const Json composition = entry.value("compositionJson", Json());
    if (!composition.is_null()) {
        if (!composition.is_string())
            throw FormatException(QStringLiteral("Theme compositionJson must be a string."));
        theme.compositionJson = hostedThemeString(composition);
    }
    const Json preset = entry.value("chatSettingsPreset", Json());
    if (!preset.is_null()) {
        // A preset on another kind rejects the entry instead of being ignored.
        if (widgetType != QStringLiteral("chat") || !preset.is_object())
            throw FormatException(QStringLiteral("Invalid Chat theme settings preset."));
        static const QStringList switches{QStringLiteral("showAvatars"), QStringLiteral("showPlatformIndicator"),
                                          QStringLiteral("showBadges"), QStringLiteral("showEventLabels")};
        for (auto setting = preset.begin(); setting != preset.end(); ++setting) {
            const QString key = QString::fromStdString(setting.key());
            // A known key with the wrong type, such as showBadges set to "yes", falls through to
            // the final throw just like an unknown key.
            if (switches.contains(key) && setting.value().is_boolean()) {
                theme.chatSettingsPreset.append({key, QVariant(setting.value().get<bool>())});
            } else if (key == QStringLiteral("messageLayout") && setting.value().is_string()
                       && (setting.value() == "inline" || setting.value() == "stacked")) {
                theme.chatSettingsPreset.append({key, QVariant(hostedThemeString(setting.value()))});
            } else {
                throw FormatException(QStringLiteral("Unsupported Chat theme settings preset."));
            }
        }
    }
    // The preview picture must come from the widget web itself.
    const QString asset = hostedThemeString(*preview);
    // Strict mode refuses malformed text instead of repairing it. The separate test for a leading
    // "//" also covers "///a.png", whose authority is empty.
    const QUrl assetUrl(asset, QUrl::StrictMode);
    if (!assetUrl.isValid() || !assetUrl.scheme().isEmpty() || !assetUrl.authority().isEmpty()
        || asset.startsWith(QStringLiteral("//")))
        throw FormatException(QStringLiteral("Theme assets must be same-origin paths."));
    // Resolving folds the dot segments first, so the prefix test sees the real target. With a base
    // path of "/app/", "a/../x.png" becomes "/app/x.png" and passes, while "../x.png" becomes
    // "/x.png" and fails.
    const QUrl resolved = _baseAddress.resolved(assetUrl);
    if (resolved.scheme() != _baseAddress.scheme() || resolved.host() != _baseAddress.host()
        || resolved.port() != _baseAddress.port() || !resolved.path().startsWith(_baseAddress.path()))
        throw FormatException(QStringLiteral("Theme assets must stay on Widget Web."));

    theme.id = hostedThemeString(entry["id"]);
    theme.widgetType = widgetType;
    theme.name = hostedThemeString(entry["name"]);
    theme.author = hostedThemeString(entry["author"]);
    theme.source = QStringLiteral("hosted");
    // The upper bound lies below the largest 32-bit int, so the cast cannot overflow for a huge
    // version number.
    theme.themeApiVersion = int(jsonInteger(*version, 1, 1'000'000'000, OutOfRange::clamp).value_or(1));
    theme.supportedWidgetTypes = supported;
    theme.isDefault = isDefault->get<bool>();
    return theme;
}

CompositeWidgetThemeCatalog::CompositeWidgetThemeCatalog(QList<WidgetThemeCatalog *> catalogs)
    : _catalogs(std::move(catalogs))
{
}

QCoro::Task<QList<WidgetThemeDescriptor>> CompositeWidgetThemeCatalog::themesFor(QString widgetType)
{
    // A copy in the coroutine's frame keeps the loop off the member list across suspensions. The
    // catalogs themselves must still outlive the call.
    const QList<WidgetThemeCatalog *> catalogs = _catalogs;
    QList<WidgetThemeDescriptor> merged;
    // Maps a theme id to its index in merged. The indexes hold because entries are only appended
    // or overwritten in place until the sort, after which the map is no longer used.
    QHash<QString, qsizetype> positions;
    for (WidgetThemeCatalog *catalog : catalogs) {
        QList<WidgetThemeDescriptor> offered;
        try {
            // Merging starts only once the whole list has arrived, so a failing source leaves no
            // partial result.
            offered = co_await catalog->themesFor(widgetType);
        } catch (...) {
            continue; // an unreachable or broken source only removes its themes
        }
        for (WidgetThemeDescriptor &theme : offered) {
            const auto found = positions.constFind(theme.id);
            if (found == positions.cend()) {
                // Goes before the append, while size() is still the index the theme will get and
                // its id has not been moved away.
                positions.insert(theme.id, merged.size());
                merged.append(std::move(theme));
            } else if (!merged[*found].isImported() || theme.isImported()) {
                // The replacement keeps the earlier theme's position. A hosted theme can replace
                // an embedded one, and an installed one either of them, but a hosted theme
                // arriving after an installed one is dropped.
                merged[*found] = std::move(theme);
            }
        }
    }
    // Names are compared without regard to case, and stability keeps themes with equal names in
    // the order in which their ids were first seen.
    std::stable_sort(merged.begin(), merged.end(), [](const WidgetThemeDescriptor &a, const WidgetThemeDescriptor &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        if (a.isImported() != b.isImported())
            return !a.isImported();
        return a.name.toLower() < b.name.toLower();
    });
    co_return merged;
}

void CompositeWidgetThemeCatalog::dispose()
{
    for (WidgetThemeCatalog *catalog : _catalogs)
        catalog->dispose();
}
