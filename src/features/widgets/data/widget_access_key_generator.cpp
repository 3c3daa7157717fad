/*
 * Draws fresh bytes from the operating system's random source on each call and encodes them as
 * text, keeping nothing between calls.
 */
#include "features/widgets/data/widget_access_key_generator.h"

#include <QByteArray>
#include <QRandomGenerator>

QString WidgetAccessKeyGenerator::next() const
{
    // The generator fills 32-bit words: 32 / 4 gives 8. keyBytes must stay a multiple of 4, or the
    // division drops the rest.
    quint32 words[keyBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(static_cast<const char *>(static_cast<const void *>(words)), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
