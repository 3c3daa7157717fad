#pragma once

#include "core/policy/domain/public_text_sanitizer.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_alert_presentation.h"

#include <QHash>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class ResolvedPlatformUser;
class UnifiedEvent;

// Builds the alert one alerts widget shows for one event: the amount for
// the kind against the rule's minimum, the rule's template filled from the
// event and the viewer (every piece made public-safe), split into plain and
// accented segments, and the image, sound, duration, font and colours of
// the rule. Holds nothing but the link placeholder of the streamer's language.
class WidgetAlertPresentationFactory {
public:
    using MediaAddressResolver = std::function<QCoro::Task<std::optional<QUrl>>(QString assetId)>;

    WidgetAlertPresentationFactory() = default;

    // What a web address in a text becomes from now on ("[ссылка]" until given).
    void setLinkPlaceholder(const QString &placeholder) { _sanitizer = PublicTextSanitizer(placeholder); }

    // None when the rule has a minimum above 0 and the amount is below it.
    QCoro::Task<std::optional<WidgetAlertPresentation>> create(UnifiedEvent event, QString instanceId,
                                                               MediaAddressResolver mediaAddressResolver,
                                                               AlertRuleSettings rule,
                                                               ResolvedPlatformUser viewer) const;
    // The presentation without the image lookup (the image address given).
    std::optional<WidgetAlertPresentation> build(const UnifiedEvent &event, const QString &instanceId,
                                                 const AlertRuleSettings &rule, const ResolvedPlatformUser &viewer,
                                                 const std::optional<QString> &resolvedImageUrl) const;

    static qint64 amountFor(AlertEventKind kind, const UnifiedEvent &event);
    static QString eventLabel(int type);
    QList<WidgetAlertTextSegment> render(const QString &templateText, const QHash<QString, QString> &values) const;

private:
    QHash<QString, QString> templateValues(const UnifiedEvent &event, const ResolvedPlatformUser &viewer,
                                           qint64 amount) const;
    QString safe(const QString &text) const { return _sanitizer.sanitize(text).trimmed(); }

    PublicTextSanitizer _sanitizer;
};
