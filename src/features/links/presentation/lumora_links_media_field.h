#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class LumoraLinksEditorState;
class LumoraThemeScope;
class QHBoxLayout;
class QLabel;
struct LumoraLinksViewContext;

// A small picture of an imported image: the image outline icon when the
// media file is missing, the picture cropped to fill the tile, or a broken
// image mark when the file cannot be decoded.
class LumoraLinksThumbnail final : public QWidget {
    Q_OBJECT

public:
    enum class Look { missing, picture, broken };

    LumoraLinksThumbnail(LumoraThemeScope &theme, QSize size, qreal radius, QWidget *parent = nullptr);

    // Shows the file (none: missing).
    void setFile(const std::optional<QString> &file);
    Look look() const { return _look; }
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QSize _size;
    qreal _radius;
    Look _look = Look::missing;
    QImage _image;
    std::optional<QString> _file;
};

// The image field of one media id of the draft: the label, a row with the
// thumbnail (while an image is set), the choose button and a menu with the
// remove entry, and a hint under it. Choosing imports the picked file
// through the state and sets the new media id as one change; removing sets
// "" (the file stays in the media folder).
class LumoraLinksMediaField final : public QWidget {
    Q_OBJECT

public:
    // Sets the media id in the draft (run inside one change of the state).
    using Apply = std::function<void(struct LumoraLinksDraft &, const QString &mediaId)>;

    LumoraLinksMediaField(const LumoraLinksViewContext &context, LumoraLinksEditorState &state, const QString &label,
                          QString mediaId, Apply onChanged, QWidget *parent = nullptr);

    const QString &mediaId() const { return _mediaId; }
    void setMediaId(const QString &mediaId);
    LumoraLinksThumbnail *thumbnail() const { return _thumbnail; }
    QWidget *removeMenu() const { return _menu; }
    QString hintText() const;
    // Runs the picker and the import (the choose button).
    void choose();

private:
    void rebuildRow();

    const LumoraLinksViewContext &_context;
    LumoraLinksEditorState &_state;
    QString _mediaId;
    Apply _onChanged;
    QHBoxLayout *_row;
    LumoraLinksThumbnail *_thumbnail = nullptr;
    QWidget *_menu = nullptr;
    QWidget *_hint = nullptr;
    QWidget *_hintHolder;
};
