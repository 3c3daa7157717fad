/*
 * Shows one media choice of an alert and rebuilds its inner row whenever the asset or its name
 * changes. The buttons do not touch the shown state: Clear reports an empty asset and Choose
 * reports what the media library returned, both through onAssetChanged. The row changes when
 * setAsset brings the new id back, which then replaces the caption, description and buttons
 * together.
 */
#include "features/widgets/presentation/editors/alert_media_setting_row.h"

#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QPointer>
#include <QVBoxLayout>

// The services are kept by reference and read again on each rebuild, so they have to outlive the
// row.
AlertMediaSettingRow::AlertMediaSettingRow(const AlertEditorServices &services, QString caption, WidgetMediaKind kind,
                                           std::optional<QString> assetId, AssetName assetNameFor,
                                           PickMedia onPickMedia,
                                           std::function<void(std::optional<QString>)> onAssetChanged,
                                           QWidget *parent)
    : QWidget(parent), _services(services), _caption(std::move(caption)), _kind(kind), _assetId(std::move(assetId)),
      _assetNameFor(std::move(assetNameFor)), _onPickMedia(std::move(onPickMedia)),
      _onAssetChanged(std::move(onAssetChanged)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void AlertMediaSettingRow::setAsset(const std::optional<QString> &assetId)
{
    // Looked up even for an unchanged id, because the asset may have been renamed; only when both
    // id and name are the same does the row stay as it is.
    const QString description = assetId && _assetNameFor ? _assetNameFor(*assetId)
                                                         : _services.text("ui.noneSelected_579894");
    if (assetId == _assetId && description == _description)
        return;
    // Has to be set before build, which takes the description and the choice of buttons from it.
    _assetId = assetId;
    build();
}

void AlertMediaSettingRow::build()
{
    // The old row may be the sender of the click that led here.
    if (_row) {
        // Hidden at once because the deletion waits for the event loop; otherwise the old and new
        // rows would show together until then.
        _row->hide();
        _row->deleteLater();
    }
    _description = _assetId && _assetNameFor ? _assetNameFor(*_assetId) : _services.text("ui.noneSelected_579894");
    auto *buttons = new QWidget;
    auto *flow = new LumoraWrapLayout(Qt::AlignRight, 8, 8, buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    _choose = new LumoraButton(_services.theme,
                               _services.text(_assetId ? "ui.change_64fbd9" : "ui.choose_78b7c9"),
                               LumoraButtonVariant::ghost, LumoraButtonSize::medium);
    _choose->setObjectName(QStringLiteral("choose-media"));
    connect(_choose, &LumoraButton::clicked, this, [this] { pick(); });
    flow->addWidget(_choose);
    // The previous button goes away with the old row, so without this reset clearButton would keep
    // pointing at it when no asset is left.
    _clear = nullptr;
    if (_assetId) {
        _clear = new LumoraButton(_services.theme, _services.text("ui.clear_719ea3"), LumoraButtonVariant::ghost,
                                  LumoraButtonSize::medium);
        _clear->setObjectName(QStringLiteral("clear-media"));
        connect(_clear, &LumoraButton::clicked, this, [this] { _onAssetChanged(std::nullopt); });
        flow->addWidget(_clear);
    }
    _row = new WidgetSettingRow(_services.theme, _caption, _description, buttons);
    _layout->addWidget(_row);
}

QCoro::Task<void> AlertMediaSettingRow::pick()
{
    if (!_onPickMedia)
        co_return;
    // The row can be deleted while the media library is open. The pointer lives in the coroutine
    // and turns null then, so it is tested before any member is used again.
    QPointer<AlertMediaSettingRow> self(this);
    const std::optional<QString> chosen = co_await _onPickMedia(_kind, _assetId);
    if (!self || !chosen)
        co_return;
    _onAssetChanged(*chosen);
}

#include "moc_alert_media_setting_row.cpp"
