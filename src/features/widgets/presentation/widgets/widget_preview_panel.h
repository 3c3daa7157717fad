#pragma once

#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QLinearGradient>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class LumoraButton;
class LumoraCard;
class LumoraText;
class LumoraThemeScope;
class LumoraTween;
class QVBoxLayout;
class Translator;
class WidgetPreviewCanvas;

// The icon asset of a preview sample's icon name.
class WidgetPreviewFixtureIcon {
public:
    static QString resolve(const QString &iconName);
};

// An icon in a soft box over a centred text, for a preview that cannot run.
class WidgetPreviewStatusMessage final : public QWidget {
    Q_OBJECT

public:
    WidgetPreviewStatusMessage(LumoraThemeScope &theme, const QString &iconAsset, const QString &text,
                               QWidget *parent = nullptr);
};

// One button per sample event, wrapping 8 px apart, or a muted line when
// the widget has none.
class WidgetPreviewEventControls final : public QWidget {
    Q_OBJECT

public:
    WidgetPreviewEventControls(LumoraThemeScope &theme, const Translator &translator,
                               const QList<WidgetPreviewSessionPort::Fixture> &fixtures, bool enabled,
                               std::function<void(const WidgetPreviewSessionPort::Fixture &)> onSelected,
                               QWidget *parent = nullptr);
};

// "Test events" over the sample buttons of a session.
class WidgetPreviewEventSection final : public QWidget {
    Q_OBJECT

public:
    WidgetPreviewEventSection(LumoraThemeScope &theme, const Translator &translator,
                              const std::shared_ptr<WidgetPreviewSessionPort> &session, bool enabled,
                              QWidget *parent = nullptr);
};

// The switch that shows test data in the browser sources and the preview.
class WidgetRuntimeTestDataToggle final : public QWidget {
    Q_OBJECT

public:
    WidgetRuntimeTestDataToggle(LumoraThemeScope &theme, const Translator &translator, bool value,
                                std::function<void(bool)> onChanged, QWidget *parent = nullptr);
};

// The live preview card of the detail page: the state with reload and reset,
// the preview area (the canvas over a checkerboard, the unsupported message,
// the error cover and the chat fade guide), then the test controls and an
// optional footer. It follows the session's notifications by itself.
class WidgetPreviewPanel final : public QWidget {
    Q_OBJECT

public:
    using PartBuilder = std::function<QWidget *(const std::shared_ptr<WidgetPreviewSessionPort> &session)>;

    struct Options {
        PartBuilder eventsBuilder;
        PartBuilder footerBuilder;
        bool showEvents = false;
        bool showFadeGuide = false;
        int fadePercent = 0;
    };

    static constexpr int previewHeight = 320;

    WidgetPreviewPanel(LumoraThemeScope &theme, const Translator &translator, Clock &clock,
                       WidgetPreviewWebViews webViews, std::shared_ptr<WidgetPreviewSessionPort> session,
                       Options options, QWidget *parent = nullptr);
    ~WidgetPreviewPanel() override;

    // New builders and fade guide values; the canvas keeps running.
    void setOptions(Options options);
    void refresh();

    static QString statusText(WidgetPreviewSessionPort::State state);
    // From the top: transparent, then the colour from fadePercent (clamped
    // to 0..60) down; the colour over the whole area at 0.
    static QLinearGradient fadeGuideGradient(int fadePercent, const QColor &color, qreal height);

    WidgetPreviewCanvas *canvas() const { return _canvas; }
    LumoraButton *reloadButton() const { return _reload; }
    LumoraButton *resetButton() const { return _reset; }
    QWidget *errorCover() const { return _errorCover; }
    QWidget *unsupportedMessage() const { return _unsupported; }
    QWidget *fadeGuide() const;
    qreal fadeGuideOpacity() const;
    QWidget *eventsPart() const { return _events; }
    QWidget *footerPart() const { return _footer; }
    bool hasPartsDivider() const { return _partsDivider != nullptr; }

private:
    class Area;
    class FadeGuide;

    void rebuildParts();

    LumoraThemeScope &_theme;
    const Translator &_translator;
    Clock &_clock;
    WidgetPreviewWebViews _webViews;
    std::shared_ptr<WidgetPreviewSessionPort> _session;
    Options _options;

    LumoraText *_state = nullptr;
    LumoraButton *_reload = nullptr;
    LumoraButton *_reset = nullptr;
    Area *_area = nullptr;
    WidgetPreviewCanvas *_canvas = nullptr;
    QWidget *_unsupported = nullptr;
    QWidget *_errorCover = nullptr;
    LumoraText *_errorReason = nullptr;
    FadeGuide *_fadeGuide = nullptr;
    QWidget *_partsBox = nullptr;
    QVBoxLayout *_partsLayout = nullptr;
    QWidget *_events = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_partsDivider = nullptr;
};
