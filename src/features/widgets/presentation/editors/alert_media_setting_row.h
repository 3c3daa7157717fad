#pragma once

#include "features/widgets/domain/widget_media_asset.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

struct AlertEditorServices;
class LumoraButton;
class QVBoxLayout;

// An image or sound of an alert from the media library: the caption, the
// asset's name ("None selected" without one), and the buttons Choose (or
// Change) and Clear. Choosing waits for the media library; a dialog closed
// without a choice changes nothing.
class AlertMediaSettingRow final : public QWidget {
    Q_OBJECT

public:
    using PickMedia = std::function<QCoro::Task<std::optional<QString>>(WidgetMediaKind, std::optional<QString>)>;
    using AssetName = std::function<QString(const QString &assetId)>;

    AlertMediaSettingRow(const AlertEditorServices &services, QString caption, WidgetMediaKind kind,
                         std::optional<QString> assetId, AssetName assetNameFor, PickMedia onPickMedia,
                         std::function<void(std::optional<QString>)> onAssetChanged, QWidget *parent = nullptr);

    // Shows another asset (or another name of it) in place.
    void setAsset(const std::optional<QString> &assetId);
    QString description() const { return _description; }
    LumoraButton *chooseButton() const { return _choose; }
    // None without an asset.
    LumoraButton *clearButton() const { return _clear; }
    QCoro::Task<void> pick();

private:
    void build();

    const AlertEditorServices &_services;
    QString _caption;
    WidgetMediaKind _kind;
    std::optional<QString> _assetId;
    QString _description;
    AssetName _assetNameFor;
    PickMedia _onPickMedia;
    std::function<void(std::optional<QString>)> _onAssetChanged;
    QVBoxLayout *_layout;
    QWidget *_row = nullptr;
    LumoraButton *_choose = nullptr;
    LumoraButton *_clear = nullptr;
};
