#pragma once

#include "core/common/json.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The theme of one widget instance: which theme it uses, the streamer's
// "--lm-*" variable overrides (in the order given), extra CSS, a layout
// composition document and the installed theme package in use.
class WidgetThemeConfig {
public:
    using CssVariables = QList<QPair<QString, QString>>;

    // The built-in default theme.
    WidgetThemeConfig();
    // Fails with ArgumentError for a themeApiVersion below 1, FormatException
    // "Theme variable "<name>" must use --lm-." for the first variable whose
    // name does not start with "--lm-", and FormatException
    // "installedThemeId cannot be empty." for a blank installedThemeId.
    WidgetThemeConfig(QString themeId, int themeApiVersion, CssVariables cssVariables = {},
                      std::optional<QString> customCss = std::nullopt,
                      std::optional<QString> compositionJson = std::nullopt,
                      std::optional<QString> installedThemeId = std::nullopt);

    static constexpr const char *defaultThemeId = "lumora.default";

    const QString &themeId() const { return _themeId; }
    int themeApiVersion() const { return _themeApiVersion; }
    const CssVariables &cssVariables() const { return _cssVariables; }
    const std::optional<QString> &customCss() const { return _customCss; }
    const std::optional<QString> &compositionJson() const { return _compositionJson; }
    const std::optional<QString> &installedThemeId() const { return _installedThemeId; }

    // {"themeId", "themeApiVersion", "cssVariables", "customCss"} and, when
    // present, "compositionJson" and "installedThemeId".
    Json toJson() const;
    // Throws FormatException with the reading rule that failed.
    static WidgetThemeConfig fromJson(const Json &json);

private:
    QString _themeId;
    int _themeApiVersion = 1;
    CssVariables _cssVariables;
    std::optional<QString> _customCss;
    std::optional<QString> _compositionJson;
    std::optional<QString> _installedThemeId;
};
