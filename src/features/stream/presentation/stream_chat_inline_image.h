#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include <QWidget>

class LumoraNetworkImage;
struct StreamViewContext;

// One emote or chat image inside a message: a square box holding the
// picture (contain, centred), a rounded pressed-surface placeholder while
// it loads or when it cannot be loaded. `url` is already resolved.
class StreamChatInlineImage final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    StreamChatInlineImage(const StreamViewContext &context, const QString &url, qreal size, const QString &label,
                          QWidget *parent = nullptr);

    qreal boxSize() const { return _size; }
    LumoraNetworkImage *picture() const { return _picture; }

    // An image named by its well-formed label; the picture inside is not read.
    LumoraAccessibleFacts accessibleFacts() const override;

private:
    qreal _size;
    LumoraNetworkImage *_picture;
};
