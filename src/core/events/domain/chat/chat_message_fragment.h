#pragma once

#include <QList>
#include <QString>

#include <memory>

// One part of a chat message, in message order. Fragments are immutable and
// shared: a message holds them as ChatFragmentPtr, so copying it is cheap.
// Renderers tell the kinds apart with fragmentAs<ChatEmoteFragment>(f) and so on.
class ChatMessageFragment {
public:
    virtual ~ChatMessageFragment();

protected:
    ChatMessageFragment() = default;
    ChatMessageFragment(const ChatMessageFragment &) = default;
    ChatMessageFragment &operator=(const ChatMessageFragment &) = default;
};

using ChatFragmentPtr = std::shared_ptr<const ChatMessageFragment>;
using ChatFragmentList = QList<ChatFragmentPtr>;

template <typename T>
const T *fragmentAs(const ChatFragmentPtr &fragment)
{
    return dynamic_cast<const T *>(fragment.get());
}
// The pointer would dangle once the temporary is gone: keep the fragment first.
template <typename T>
const T *fragmentAs(ChatFragmentPtr &&fragment) = delete;

class ChatTextFragment final : public ChatMessageFragment {
public:
    explicit ChatTextFragment(QString text);
    const QString &text() const { return _text; }

private:
    QString _text;
};

class ChatEmoteFragment final : public ChatMessageFragment {
public:
    ChatEmoteFragment(QString id, QString code, QString imageUrl, bool isAnimated = false, double displayScale = 1.0);
    const QString &id() const { return _id; }
    // The emote's text code, e.g. "Kappa".
    const QString &code() const { return _code; }
    const QString &imageUrl() const { return _imageUrl; }
    bool isAnimated() const { return _isAnimated; }
    double displayScale() const { return _displayScale; }

private:
    QString _id;
    QString _code;
    QString _imageUrl;
    bool _isAnimated = false;
    double _displayScale = 1.0;
};

class ChatImageFragment final : public ChatMessageFragment {
public:
    ChatImageFragment(QString id, QString altText, QString imageUrl, bool isAnimated = false,
                      double displayScale = 1.0);
    const QString &id() const { return _id; }
    const QString &altText() const { return _altText; }
    const QString &imageUrl() const { return _imageUrl; }
    bool isAnimated() const { return _isAnimated; }
    double displayScale() const { return _displayScale; }

private:
    QString _id;
    QString _altText;
    QString _imageUrl;
    bool _isAnimated = false;
    double _displayScale = 1.0;
};

class ChatLinkFragment final : public ChatMessageFragment {
public:
    ChatLinkFragment(QString text, QString url);
    // What is shown.
    const QString &text() const { return _text; }
    const QString &url() const { return _url; }

private:
    QString _text;
    QString _url;
};
