#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"

#include <QList>
#include <QString>

#include <array>

enum class LumoraLinksBlockType { link, text, divider, image };

template <>
struct EnumNames<LumoraLinksBlockType> {
    static constexpr std::array<std::string_view, 4> names{"link", "text", "divider", "image"};
};

// One block of the links page. A plain record: the editor changes every
// field but the id and the type in place.
struct LumoraLinksBlock {
    QString id;
    LumoraLinksBlockType type = LumoraLinksBlockType::link;
    QString title;
    QString description;
    QString url;
    QString iconId = QStringLiteral("link");
    bool showIcon = true;
    bool visible = true;
    bool inheritTheme = true;
    QString color = QStringLiteral("#5969D5");
    QString dividerStyle = QStringLiteral("line");
    QString platformId;
    bool showLiveBadge = true;
    QString iconMediaId;
    QString imageMediaId;

    // A block the platform sync keeps in step with a linked platform.
    bool isConnectedPlatform() const { return !platformId.isEmpty(); }

    // The 15 keys in their fixed order.
    Json toJson() const;
    // Strings: a JSON string as it stands, missing or null the default, any
    // other type throws TypeError. Booleans are false only for JSON false.
    // An unknown or missing type reads as a link block.
    static LumoraLinksBlock fromJson(const Json &json);

    // The untranslated about-me text block ("О себе") the screen translates
    // when it loads a draft.
    static LumoraLinksBlock aboutMe(const QString &description = {});
};

// One built-in look of the page.
struct LumoraLinksThemePreset {
    QString id;
    QString label; // shown as it stands
    QString background;
    QString surface;
    QString textColor;
    QString accent;
    double radius;

    // "dark", "light", "pastel", "neon", in that order.
    static const QList<LumoraLinksThemePreset> &builtIn();
    static const LumoraLinksThemePreset &dark();
};

// The streamer's links page as one mutable record, kept as the local draft.
// Its JSON document is version 2; older documents migrate on reading.
struct LumoraLinksDraft {
    static constexpr double minRadius = 0;
    static constexpr double maxRadius = 40;
    static constexpr double minSpacing = 0;
    static constexpr double maxSpacing = 40;
    static constexpr double minButtonHeight = 36;
    static constexpr double maxButtonHeight = 100;
    static constexpr double minFontSize = 12;
    static constexpr double maxFontSize = 28;
    static constexpr int documentVersion = 2;

    QString slug;
    QString displayName;
    QString avatarMediaId;
    QString coverMediaId;
    QString backgroundMediaId;
    bool pageEnabled = true;
    bool allowIndexing = true;
    QString themeId = QStringLiteral("dark");
    QString background = QStringLiteral("#131722");
    QString surface = QStringLiteral("#252C3C");
    QString textColor = QStringLiteral("#F4F6FF");
    QString accent = QStringLiteral("#8293FF");
    double radius = 14;
    double spacing = 12;
    double buttonHeight = 56;
    double fontSize = 16;
    QList<LumoraLinksBlock> blocks{LumoraLinksBlock::aboutMe()};

    // Sets the theme id, the four colours and the radius of the preset;
    // spacing, button height, font size and the rest stay.
    void applyPreset(const LumoraLinksThemePreset &preset);

    // The 18 keys in their fixed order, "version" 2 first.
    Json toJson() const;
    // toJson as compact text: what the store writes.
    QString toEncodedJson() const;
    // Builds the draft from a decoded object, migrating older documents.
    // Throws TypeError where a text field (or "bio", or "version" when it
    // is read) has a wrong JSON type.
    static LumoraLinksDraft fromJson(const Json &json);

private:
    static QList<LumoraLinksBlock> migrateBlocks(const Json &json, const Json *storedBlocks);
};
