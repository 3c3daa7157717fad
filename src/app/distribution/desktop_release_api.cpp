#include "app/distribution/desktop_release_api.h"

#include "core/common/first_of.h"
#include "core/common/private_files.h"
#include "core/common/url_path.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUrlQuery>

#include <coroutine>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The ".part" file of a download, made fresh: a regular file of ours left by
// a download that was cut off is removed first; anything else in the way
// (a link someone planted, a folder) fails the download and is left alone.
std::unique_ptr<QFile> createPartFile(const QString &path)
{
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
        ::unlink(native.constData());
    return createPrivateFile(path);
}

// The SHA-256 of the installer at `path`, read from the file itself: a
// link, a file that is not regular or not ours, or a name whose file was
// swapped while it was read gives an empty digest.
QString installerDigest(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

DesktopReleaseApi::DesktopReleaseApi(const QString &baseUrl, Clock &clock, QString downloadDirectory)
    : _baseUrl(withoutOneTrailingSlash(baseUrl)), _clock(clock), _downloadDirectory(std::move(downloadDirectory))
{
    // Only the release check goes through send(); the installer is streamed
    // to disk against the size the release names.
    _http.setMaxAnswerBytes(maxManifestBytes);
}

DesktopReleaseApi::~DesktopReleaseApi() = default;

void DesktopReleaseApi::dispose() { _http.close(); }

QString DesktopReleaseApi::downloadFolder() const { return QDir(_downloadDirectory).filePath(QStringLiteral("lumora-updates")); }

QString DesktopReleaseApi::installerPath(const QString &latestVersion) const
{
    return QDir(downloadFolder()).filePath(QStringLiteral("Lumora-%1.exe").arg(safeVersionName(latestVersion)));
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
    // The installer is run later by its path: only the user may be able to
    // put anything in its folder, or swap the file after it was checked.
    try {
        ensurePrivateDirectory(_downloadDirectory);
        ensurePrivateDirectory(downloadFolder());
    } catch (const StateError &error) {
        throw StateError(QStringLiteral("Could not prepare the download folder: %1").arg(error.message()));
    }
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
    std::unique_ptr<QFile> part;
    QCryptographicHash written(QCryptographicHash::Sha256);
    try {
        std::unique_ptr<HttpStream> stream = co_await firstOf<std::unique_ptr<HttpStream>>(
            http->openStream(QNetworkRequest(address), "GET"), cancel, clock, headTimeout, downloadTimedOut);
        if (stream->statusCode() != 200)
            throw StateError(QStringLiteral("Installer download failed (%1).").arg(stream->statusCode()));
        const QVariant length = stream->reply()->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != installer.size())
            throw StateError(QStringLiteral("Installer size does not match release metadata."));
        part = createPartFile(partPath);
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
                if (part->write(chunk) != chunk.size())
                    throw StateError(QStringLiteral("Could not write %1: %2").arg(partPath, part->errorString()));
                written.addData(chunk);
                if (onProgress)
                    onProgress(double(received) / double(installer.size()));
            }
            if (reply->isFinished() && reply->bytesAvailable() == 0)
                break;
        }
        if (!part->flush())
            throw StateError(QStringLiteral("Could not write %1: %2").arg(partPath, part->errorString()));
        part->close();
        if (received != installer.size())
            throw StateError(QStringLiteral("Installer download was interrupted."));
        // The bytes checked are the bytes written to the file this download
        // created, not whatever a path points at afterwards.
        if (QString::fromLatin1(written.result().toHex()) != installer.sha256())
            throw StateError(QStringLiteral("Installer integrity check failed (SHA-256)."));
        QFile::remove(finalPath);
        if (!QFile::rename(partPath, finalPath))
            throw StateError(QStringLiteral("Could not move the installer to %1.").arg(finalPath));
        http->close();
        co_return finalPath;
    } catch (...) {
        // Only a part file this download created is removed.
        if (part) {
            part->close();
            QFile::remove(partPath);
        }
        http->close();
        throw;
    }
}

QCoro::Task<bool> DesktopReleaseApi::verifyInstaller(QString path, QString sha256)
{
    try {
        ensurePrivateDirectory(QFileInfo(path).absolutePath());
    } catch (const StateError &) {
        co_return false;
    }
    const QString digest = installerDigest(path);
    co_return !digest.isEmpty() && digest == sha256.toLower();
}
