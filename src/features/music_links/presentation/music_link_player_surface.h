#pragma once

#include "features/music_links/domain/music_link_request.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraImageLoader;
class LumoraThemeScope;
class QLabel;

// What the link player draws for the request now playing. A web view stays
// in the view tree for the whole binding: while the preview is hidden it is
// laid out at a fixed 960 x 640 with one pixel of it on screen (the page
// keeps running); while visible it is framed, covered for VK Music by a
// cover of its own, and a failure is drawn over it. Yandex Music draws
// nothing. The page never takes pointer input here.
class MusicLinkPlayerSurface final : public QWidget {
    Q_OBJECT

public:
    struct Model {
        std::optional<MusicLinkRequest> request;
        QWidget *webView = nullptr;
        bool webViewReady = false;
        bool visible = false;
        QSize hiddenSize{960, 640};
        int height = 200;
        std::optional<QString> errorText;
        bool vkPlaying = false;
    };
    enum class Layer { none, emptyBox, hidden, framed };

    MusicLinkPlayerSurface(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                           LumoraImageLoader *images, QWidget *parent = nullptr);
    ~MusicLinkPlayerSurface() override;

    void setModel(const Model &model);
    Layer layer() const { return _layer; }
    bool showsVkCover() const;
    bool showsErrorLayer() const;
    bool showsSpinner() const;
    bool showsInteractionBanner() const;
    // The VK cover's status line ("starting" or "playing" text).
    QString vkStatusText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLayers();
    QWidget *buildVkCover(const MusicLinkRequest &request, bool playing);

    LumoraThemeScope &_theme;
    std::function<QString(const QString &)> _translate;
    LumoraImageLoader *_images;
    Layer _layer = Layer::none;
    Model _model;
    // The page shown now; the player's state may delete it at any time.
    QPointer<QWidget> _heldView;
    QPointer<QWidget> _clip;      // the 1 x 1 window of the hidden page
    QPointer<QWidget> _frame;     // the visible frame
    QPointer<QWidget> _spinner;
    QPointer<QWidget> _cover;
    QPointer<QWidget> _error;
    QPointer<QWidget> _banner;
    QString _vkStatus;
};
