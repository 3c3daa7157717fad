/*
 * Packs the link's port and token into one "|"-separated argument and takes it apart again for the
 * overlay window's start. Encoding throws on bad input, while the parsing side returns nothing at
 * the first field that fails. Port and window id pass the same strict number check.
 */
#include "app/windowing/compact_overlay_launch_protocol.h"

#include "core/common/lumora_exception.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace {

// A decimal integer above 0 that fits an int: digits only, no sign.
std::optional<int> positiveDecimal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toInt alone would also take a sign or surrounding spaces, so "+80" and " 80" are turned away
    // here.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits alone can still fail: "2147483648" overflows an int and clears ok, and "0" is not
    // positive.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

QString CompactOverlayLaunchProtocol::encode(int port, const QString &token)
{
    if (port < 1)
        throw ArgumentError(QStringLiteral("port: must be positive"));
    // A "|" inside the token would give decode four fields instead of three, and it would reject
    // the argument.
    if (token.isEmpty() || token.contains(QLatin1Char('|')))
        throw ArgumentError(QStringLiteral("token: is not a valid overlay token"));
    return QLatin1String(launchWord) + QLatin1Char('|') + QString::number(port) + QLatin1Char('|') + token;
}

std::optional<CompactOverlayLaunchProtocol::Decoded> CompactOverlayLaunchProtocol::decode(const QString &argument)
{
    const QStringList fields = argument.split(QLatin1Char('|'));
    if (fields.size() != 3 || fields.at(0) != QLatin1String(launchWord) || fields.at(2).isEmpty())
        return std::nullopt;
    const std::optional<int> port = positiveDecimal(fields.at(1));
    if (!port)
        return std::nullopt;
    return Decoded{*port, fields.at(2)};
}

QString CompactOverlayLaunchProtocol::newToken()
{
    // The array starts uninitialized, and four 32-bit words fill exactly its 16 bytes: change size
    // and count together.
    QByteArray bytes(16, Qt::Uninitialized);
    // The system's secure source (getrandom), not a seeded generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<CompactOverlayWindowLaunch> parseCompactOverlayWindowLaunch(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    const std::optional<int> windowId = positiveDecimal(arguments.at(0));
    if (!windowId)
        return std::nullopt;
    const auto decoded = CompactOverlayLaunchProtocol::decode(arguments.at(1));
    if (!decoded)
        return std::nullopt;
    return CompactOverlayWindowLaunch{decoded->port, decoded->token, *windowId};
}
