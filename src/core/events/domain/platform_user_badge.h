#pragma once

#include "core/common/shared_json.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One badge a platform shows next to a viewer's name.
class PlatformUserBadge {
public:
    PlatformUserBadge() = default;
    explicit PlatformUserBadge(QString id, std::optional<QString> label = std::nullopt,
                               std::optional<QString> imageUrl = std::nullopt, SharedJson metadata = {});

    // Never empty when stored.
    const QString &id() const { return _id; }
    const std::optional<QString> &label() const { return _label; }
    const std::optional<QString> &imageUrl() const { return _imageUrl; }
    // A JSON object, empty when the badge has none.
    const Json &metadata() const { return _metadata.get(); }
    const SharedJson &sharedMetadata() const { return _metadata; }

private:
    QString _id;
    std::optional<QString> _label;
    std::optional<QString> _imageUrl;
    SharedJson _metadata;
};

Q_DECLARE_METATYPE(PlatformUserBadge)
