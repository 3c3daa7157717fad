#include "app/distribution/desktop_release_api.h"

#include "core/common/first_of.h"
#include "core/common/url_path.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QUrlQuery>

#include <coroutine>

namespace {

std::function<std::exception_ptr()> timedOut(const QString &what)
{
    return [what] { return std::make_exception_ptr(StateError(QStringLiteral("%1 timed out.").arg(what))); };
}

// Resumes once the reply has data to read, has finished, or is destroyed;
// always on a later turn of the event loop.
class DataAwaiter {
public:
    explicit DataAwaiter(QNetworkReply *reply) : _reply(reply) {}
    bool await_ready() const noexcept { return !_reply || _reply->bytesAvailable() > 0 || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connections = std::make_shared<std::array<QMetaObject::Connection, 3>>();
        auto wake = [handle, connections] {
            for (auto &connection : *connections)
                QObject::disconnect(connection);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        };
        (*connections)[0] = QObject::connect(_reply, &QIODevice::readyRead, QCoreApplication::instance(), wake);
        (*connections)[1] = QObject::connect(_reply, &QNetworkReply::finished, QCoreApplication::instance(), wake);
        (*connections)[2] = QObject::connect(_reply, &QObject::destroyed, QCoreApplication::instance(), wake);
    }
    void await_resume() noexcept {}

private:
    QPointer<QNetworkReply> _reply;
};

QCoro::Task<void> dataOrEnd(QPointer<QNetworkReply> reply)
{
    DataAwaiter awaiter(reply);
    co_await awaiter;
}

QString safeVersionName(const QString &version)
{
    QString name;
    for (const QChar c : version.left(DesktopReleaseApi::maxVersionNameLength)) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                             || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                             || c == QLatin1Char('_') || c == QLatin1Char('-');
        name.append(allowed ? c : QLatin1Char('_'));
    }
    return name;
}

} // namespace

DesktopReleaseApi::DesktopReleaseApi(const QString &baseUrl, Clock &clock, QString downloadDirectory)
    : _baseUrl(withoutOneTrailingSlash(baseUrl)), _clock(clock), _downloadDirectory(std::move(downloadDirectory))
{
}

DesktopReleaseApi::~DesktopReleaseApi() = default;

void DesktopReleaseApi::dispose() { _http.close(); }

QString DesktopReleaseApi::downloadFolder() const { return QDir(_downloadDirectory).filePath(QStringLiteral("lumora-updates")); }

QString DesktopReleaseApi::installerPath(const QString &latestVersion) const
{
    return QDir(downloadFolder()).filePath(QStringLiteral("Lumora-%1.exe").arg(safeVersionName(latestVersion)));
}

QString DesktopReleaseApi::sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<DesktopReleaseManifest> DesktopReleaseApi::fetchLatest(AppBuildInfo buildInfo, bool includeBeta)
{
    QUrl url(_baseUrl.toString() + QStringLiteral("/desktop/releases/latest"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("version"), buildInfo.version);
    query.addQueryItem(QStringLiteral("build"), QString::number(buildInfo.build));
    query.addQueryItem(QStringLiteral("includeBeta"), includeBeta ? QStringLiteral("true") : QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("source"), toName(buildInfo.installSource));
    query.addQueryItem(QStringLiteral("platform"), buildInfo.platform);
    query.addQueryItem(QStringLiteral("architecture"), buildInfo.architecture);
    url.setQuery(query);
    auto checkTimedOut = timedOut(QStringLiteral("The desktop release check"));
    const HttpResponse response = co_await firstOf<HttpResponse>(_http.send(QNetworkRequest(url), "GET"),
                                                                 CancellationToken(), _clock, manifestTimeout,
                                                                 std::move(checkTimedOut));
    if (!response.isSuccess())
        throw StateError(QStringLiteral("Desktop release check failed (%1).").arg(response.statusCode));
    const Json json = parseJson(response.bodyText());
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid desktop release response."));
    co_return DesktopReleaseManifest::fromJson(json);
}

QCoro::Task<QString> DesktopReleaseApi::downloadInstaller(DesktopReleaseManifest manifest,
                                                          std::function<void(double)> onProgress,
                                                          CancellationToken cancel)
{
    if (!manifest.directInstaller())
        throw StateError(QStringLiteral("No installer is attached to this direct release."));
    if (!QDir().mkpath(downloadFolder()))
        throw StateError(QStringLiteral("Could not create the download folder %1.").arg(downloadFolder()));
    co_return co_await download(std::move(manifest), std::move(onProgress), std::move(cancel));
}

QCoro::Task<QString> DesktopReleaseApi::download(DesktopReleaseManifest manifest, std::function<void(double)> onProgress,
                                                 CancellationToken cancel)
{
    // Everything the download needs is copied into the frame: the client may
    // be disposed or destroyed while the download runs.
    const DirectInstaller installer = *manifest.directInstaller();
    const QString finalPath = installerPath(manifest.latestVersion());
    const QString partPath = finalPath + QStringLiteral(".part");
    const QUrl address(_baseUrl.toString() + QLatin1Char('/') + installer.url());
    Clock &clock = _clock;
    auto http = std::make_shared<HttpClient>();
    const auto downloadTimedOut = timedOut(QStringLiteral("The installer download"));
    QFile part(partPath);
    try {
        std::unique_ptr<HttpStream> stream = co_await firstOf<std::unique_ptr<HttpStream>>(
            http->openStream(QNetworkRequest(address), "GET"), cancel, clock, headTimeout, downloadTimedOut);
        if (stream->statusCode() != 200)
            throw StateError(QStringLiteral("Installer download failed (%1).").arg(stream->statusCode()));
        const QVariant length = stream->reply()->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != installer.size())
            throw StateError(QStringLiteral("Installer size does not match release metadata."));
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw StateError(QStringLiteral("Could not write %1: %2").arg(partPath, part.errorString()));
        qint64 received = 0;
        const QPointer<QNetworkReply> reply = stream->reply();
        while (reply) {
            if (reply->bytesAvailable() == 0 && !reply->isFinished())
                co_await firstOf<void>(dataOrEnd(reply), cancel, clock, chunkTimeout, downloadTimedOut);
            if (!reply)
                break;
            const QByteArray chunk = reply->readAll();
            if (!chunk.isEmpty()) {
                received += chunk.size();
                if (received > installer.size())
                    throw StateError(QStringLiteral("Installer download exceeds expected size."));
                if (part.write(chunk) != chunk.size())
                    throw StateError(QStringLiteral("Could not write %1: %2").arg(partPath, part.errorString()));
                if (onProgress)
                    onProgress(double(received) / double(installer.size()));
            }
            if (reply->isFinished() && reply->bytesAvailable() == 0)
                break;
        }
        if (!part.flush())
            throw StateError(QStringLiteral("Could not write %1: %2").arg(partPath, part.errorString()));
        part.close();
        if (received != installer.size())
            throw StateError(QStringLiteral("Installer download was interrupted."));
        if (sha256Of(partPath) != installer.sha256())
            throw StateError(QStringLiteral("Installer integrity check failed (SHA-256)."));
        QFile::remove(finalPath);
        if (!QFile::rename(partPath, finalPath))
            throw StateError(QStringLiteral("Could not move the installer to %1.").arg(finalPath));
        http->close();
        co_return finalPath;
    } catch (...) {
        part.close();
        QFile::remove(partPath);
        http->close();
        throw;
    }
}

QCoro::Task<bool> DesktopReleaseApi::verifyInstaller(QString path, QString sha256)
{
    if (!QFile::exists(path))
        co_return false;
    co_return sha256Of(path) == sha256.toLower();
}
