/*
 * Launches a headless Chromium on a fresh profile, learns which port it picked from a file in that
 * profile, and drives its pages over the DevTools protocol. start() has to succeed before
 * openPage(), which uses the port stored there. openPage() requests a new target over HTTP and
 * attaches a WebSocket to it; from then on all traffic for the page goes through command(), which
 * pairs answers with requests by id. evaluate() sends its script through command(), and waitFor()
 * repeats evaluate(). The calls look synchronous to a test, but the answers arrive as Qt signals
 * while waitUntil() waits.
 */
#include "support/headless_chromium.h"

#include "support/await_task.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QWebSocket>

// One attached target. It is held by pointer so that its address stays the same when `_pages`
// grows, because the message handler keeps a raw pointer to it.
struct HeadlessChromium::Page {
    QString id;
    std::unique_ptr<QWebSocket> socket;
    int nextCommand = 1;
    // Answers by command id, until command() takes them out. One that arrives after its command
    // timed out is never mistaken for a later one, because ids are not reused within a page.
    QHash<int, Json> answers;
};

std::optional<QString> HeadlessChromium::executable()
{
    for (const QString &name : {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

HeadlessChromium::HeadlessChromium()
{
    // Its log must not fill the pipe and stall it.
    connect(&_process, &QProcess::readyRead, this, [this] { _process.readAll(); });
}

HeadlessChromium::~HeadlessChromium()
{
    // abort() drops the connection without a closing handshake, so no message arrives while the
    // page is being destroyed.
    for (const std::unique_ptr<Page> &page : _pages) {
        if (page->socket)
            page->socket->abort();
    }
    _pages.clear();
    // The browser has to be gone before the `_profile` member removes the folder it writes to. It
    // gets five seconds to quit by itself and is killed after that.
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
}

bool HeadlessChromium::start(int timeoutMs)
{
    const std::optional<QString> program = executable();
    if (!program) {
        _failure = QStringLiteral("chromium is not installed");
        return false;
    }
    if (!_profile.isValid()) {
        _failure = QStringLiteral("no profile folder");
        return false;
    }
    _process.setProgram(*program);
    // Port 0 lets the system pick a free port, so several browsers can run side by side. The
    // profile folder given here is also where the port file is looked for below.
    _process.setArguments({QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                           QStringLiteral("--disable-background-networking"),
                           QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                           QStringLiteral("--user-data-dir=") + _profile.path(),
                           QStringLiteral("--remote-debugging-port=0"), QStringLiteral("about:blank")});
    // With both channels merged, one readAll() empties standard error as well.
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start();
    if (!_process.waitForStarted(timeoutMs)) {
        _failure = QStringLiteral("chromium did not start: ") + _process.errorString();
        return false;
    }
    const QString portFile = _profile.filePath(QStringLiteral("DevToolsActivePort"));
    // The port file appears some time after the process has started, so it is polled. A missing
    // file or a first line that is no number (toUInt() gives 0) means "not yet". This wait gets
    // the full timeoutMs again, after the one for the process start.
    const bool ready = waitUntil(
        [&] {
            _process.readAll(); // keep its output from filling the pipe
            QFile file(portFile);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const quint16 port = static_cast<quint16>(file.readLine().trimmed().toUInt());
            if (port == 0)
                return false;
            _devToolsPort = port;
            return true;
        },
        timeoutMs);
    if (!ready) {
        _failure = QStringLiteral("chromium wrote no DevTools port");
        return false;
    }
    return true;
}

// A network error, an HTTP error status and a malformed body all give no value. `_failure` is left
// alone here; the caller sets it.
std::optional<Json> HeadlessChromium::httpJson(const QByteArray &verb, const QString &path)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_devToolsPort).arg(path)));
    request.setTransferTimeout(hangLimitMs);
    QNetworkReply *reply = network.sendCustomRequest(request, verb);
    waitUntil([reply] { return reply->isFinished(); });
    std::optional<Json> result;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
        try {
            result = parseJson(reply->readAll());
        } catch (const std::exception &) {
        }
    }
    reply->deleteLater();
    return result;
}

QString HeadlessChromium::openPage(const QUrl &address, const QString &scriptBeforeLoad)
{
    // The target starts on about:blank so that the script can be registered before the real
    // address loads. Chromium wants PUT for this path.
    const std::optional<Json> target = httpJson("PUT", QStringLiteral("/json/new?about:blank"));
    if (!target || !target->is_object() || !target->contains("webSocketDebuggerUrl")) {
        _failure = QStringLiteral("no page target");
        return {};
    }
    auto page = std::make_unique<Page>();
    page->id = jsonStringValue((*target)["id"]);
    page->socket = std::make_unique<QWebSocket>();
    Page *raw = page.get();
    // Only messages with an integer id are answers. Protocol events carry none and are dropped,
    // and the catch keeps a parse error from escaping into Qt's signal delivery.
    connect(page->socket.get(), &QWebSocket::textMessageReceived, this, [raw](const QString &text) {
        try {
            const Json message = parseJson(text);
            if (message.contains("id") && message["id"].is_number_integer())
                raw->answers.insert(message["id"].get<int>(), message);
        } catch (const std::exception &) {
        }
    });
    page->socket->open(QUrl(jsonStringValue((*target)["webSocketDebuggerUrl"])));
    if (!waitUntil([raw] { return raw->socket->state() == QAbstractSocket::ConnectedState; })) {
        _failure = QStringLiteral("could not attach to the page");
        return {};
    }
    // Only an attached page gets here; after a failed attach the local pointer destroys it. The
    // move leaves `raw` valid, as the Page itself stays where it is.
    _pages.push_back(std::move(page));
    command(*raw, QStringLiteral("Page.enable"), Json::object(), hangLimitMs);
    command(*raw, QStringLiteral("Runtime.enable"), Json::object(), hangLimitMs);
    // This must come before Page.navigate, since the script runs only in documents created after
    // it was registered.
    if (!scriptBeforeLoad.isEmpty())
        command(*raw, QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), Json{{"source", scriptBeforeLoad}}, hangLimitMs);
    // The answer to this does not mean that the page has finished loading; callers use waitFor()
    // for that.
    command(*raw, QStringLiteral("Page.navigate"), Json{{"url", address.toString(QUrl::FullyEncoded)}}, hangLimitMs);
    return raw->id;
}

std::optional<Json> HeadlessChromium::command(Page &page, const QString &method, const Json &params, int timeoutMs)
{
    const int id = page.nextCommand++;
    Json message = Json::object();
    message["id"] = id;
    message["method"] = method;
    message["params"] = params;
    page.socket->sendTextMessage(dumpJsonText(message));
    // A timeout and an error answer both give no value, so callers cannot tell them apart.
    if (!waitUntil([&] { return page.answers.contains(id); }, timeoutMs))
        return std::nullopt;
    const Json answer = page.answers.take(id);
    if (answer.contains("error"))
        return std::nullopt;
    return answer.contains("result") ? answer["result"] : Json::object();
}

std::optional<Json> HeadlessChromium::evaluate(const QString &pageId, const QString &expression, int timeoutMs)
{
    for (const std::unique_ptr<Page> &page : _pages) {
        if (page->id != pageId)
            continue;
        // returnByValue asks for the value itself as JSON instead of a handle to an object in the
        // page.
        const std::optional<Json> result = command(
            *page, QStringLiteral("Runtime.evaluate"), Json{{"expression", expression}, {"returnByValue", true}}, timeoutMs);
        // For `1 + 1` the command's result is {"result": {"type": "number", "value": 2}}, and 2 is
        // returned. An expression that gives undefined has no "value" and returns a null Json,
        // which differs from the empty optional of a failure.
        if (!result || result->contains("exceptionDetails") || !result->contains("result"))
            return std::nullopt;
        const Json &value = (*result)["result"];
        return value.contains("value") ? value["value"] : Json();
    }
    return std::nullopt;
}

bool HeadlessChromium::waitFor(const QString &pageId, const QString &expression, int timeoutMs)
{
    return waitUntil(
        [&] {
            // Only a boolean true ends the wait; 1 or a non-empty string does not. A failed
            // evaluation counts as "not yet", so the expression may refer to things the page has
            // still to create.
            const std::optional<Json> value = evaluate(pageId, expression);
            return value && value->is_boolean() && value->get<bool>();
        },
        timeoutMs);
}
