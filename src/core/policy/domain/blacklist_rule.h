#pragma once

#include <QString>
#include <QStringList>

// One entry of the streamer's blacklist, compiled for matching: a word, a
// phrase of several words, or a word prefix (an entry ending with "*").
// Matching is by whole word terms: "bad" does not match "badge", "bad*" does.
class BlacklistRule {
public:
    // The most UTF-16 units of an entry, star and blanks included.
    static constexpr int maxLength = 100;

    // The normalized entry: repaired, trimmed, lower-cased, every run of
    // white space made one blank, a star kept only at the very end (with no
    // blank before it). Throws FormatException with one of:
    //   "Blacklist entries must contain 1-100 characters."
    //   "Use * only once, at the end of a blacklist entry."
    //   "Blacklist entries must contain at least one letter or number."
    static QString normalize(const QString &text);
    // Normalizes, then compiles; the same errors.
    static BlacklistRule parse(const QString &text);
    // The word terms of a message, lower-cased.
    static QStringList tokenizeMessage(const QString &text);
    // The word terms of a text as it is: runs of letters and digits of the
    // supported scripts (combining marks continue a term), everything else
    // separates them.
    static QStringList wordTerms(const QString &text);

    // The normalized entry: the rule's identity, key and stored row.
    const QString &entry() const { return _entry; }
    // Never empty.
    const QStringList &terms() const { return _terms; }
    bool isPrefix() const { return _prefix; }

    // Whether the rule's terms occur, in order and next to each other, in the
    // message terms; a prefix rule's last term only has to start a term.
    bool matchesTerms(const QStringList &messageTerms) const;

private:
    BlacklistRule(QString entry, QStringList terms, bool prefix);

    QString _entry;
    QStringList _terms;
    bool _prefix = false;
};
