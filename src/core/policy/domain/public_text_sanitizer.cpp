/*
 * Puts a placeholder where a chat text names a web address, after repairing the text.
 */
#include "core/policy/domain/public_text_sanitizer.h"

#include "core/common/well_formed_unicode.h"

#include <QRegularExpression>

QString PublicTextSanitizer::sanitize(const QString &text) const
{
    // Compiled once, on first use, shared by every caller.
    static const QRegularExpression address(QStringLiteral(R"((?:(?:https?://)|(?:www\.))[^\s<>{}\[\]]+)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    // Repaired first: QRegularExpression finds no match in a subject with invalid UTF-16, so a
    // lone surrogate would let addresses through.
    QString result = ensureWellFormedUnicode(text);
    result.replace(address, _placeholder);
    return result;
}
