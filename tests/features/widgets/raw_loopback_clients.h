#pragma once

// Loopback clients written by hand over plain TCP sockets, for tests that
// send what a browser would not and read (or stop reading) when they like.

#include "support/await_task.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// A port that was free a moment ago.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct RawHttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    static RawHttpAnswer parse(const QByteArray &received)
    {
        RawHttpAnswer answer;
        const qsizetype end = received.indexOf("\r\n\r\n");
        answer.head = received.left(end);
        answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
        answer.status = answer.head.split(' ').value(1).toInt();
        return answer;
    }
};

// Sends the bytes as written and reads the answer until the host closes.
inline RawHttpAnswer rawRequest(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(bytes);
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    received += socket.readAll();
    return RawHttpAnswer::parse(received);
}

// Sends one request as written and reads the answer until the host closes.
inline RawHttpAnswer rawHttp(quint16 port, const QByteArray &method, const QByteArray &target,
                             const QByteArray &origin = QByteArray(), QByteArray host = QByteArray())
{
    if (host.isNull())
        host = "127.0.0.1:" + QByteArray::number(port);
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!origin.isNull())
        request += "Origin: " + origin + "\r\n";
    return rawRequest(port, request + "\r\n");
}

// A WebSocket client written by hand over a plain TCP socket, so a test can
// send what a browser would not (a frame head announcing a huge body) and
// stop reading whenever it likes.
class RawWebSocketClient {
public:
    static constexpr quint8 textFrame = 0x1;
    static constexpr quint8 continuationFrame = 0x0;
    static constexpr quint8 closeFrame = 0x8;

    static constexpr quint8 pingFrame = 0x9;

    // A browser's upgrade request for "/widget-runtime".
    static QByteArray upgradeRequest(quint16 port)
    {
        return "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
               + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    }

    // Connects and upgrades "/widget-runtime"; false when the host refused.
    bool upgrade(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        socket.write(upgradeRequest(port));
        QByteArray head;
        const bool answered = waitUntil([&] {
            head += socket.readAll();
            return head.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (!answered || end < 0 || !head.startsWith("HTTP/1.1 101"))
            return false;
        received = head.mid(end + 4);
        return true;
    }

    // The head of a masked client frame announcing `length` payload bytes.
    static QByteArray frameHead(quint8 opcode, quint64 length, bool final = true)
    {
        QByteArray head;
        head.append(static_cast<char>((final ? 0x80 : 0x00) | opcode));
        if (length < 126) {
            head.append(static_cast<char>(0x80 | length));
        } else if (length <= 0xFFFF) {
            head.append(static_cast<char>(0x80 | 126));
            for (int shift = 8; shift >= 0; shift -= 8)
                head.append(static_cast<char>((length >> shift) & 0xFF));
        } else {
            head.append(static_cast<char>(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8)
                head.append(static_cast<char>((length >> shift) & 0xFF));
        }
        head.append(QByteArray(4, '\0')); // a zero mask leaves the payload as it is
        return head;
    }

    static QByteArray frame(quint8 opcode, const QByteArray &payload)
    {
        return frameHead(opcode, static_cast<quint64>(payload.size())) + payload;
    }

    void sendHead(quint8 opcode, quint64 length, bool final = true) { socket.write(frameHead(opcode, length, final)); }

    void sendFrame(quint8 opcode, const QByteArray &payload, bool final = true)
    {
        sendHead(opcode, static_cast<quint64>(payload.size()), final);
        socket.write(payload);
    }

    void sendText(const QByteArray &text) { sendFrame(textFrame, text); }

    // Reads what has arrived and splits it into whole frames.
    void readFrames()
    {
        received += socket.readAll();
        for (;;) {
            if (received.size() < 2)
                return;
            const auto byte = [&](qsizetype i) { return static_cast<quint8>(received[i]); };
            quint64 length = byte(1) & 0x7F;
            qsizetype offset = 2;
            if (length == 126 || length == 127) {
                const int bytes = length == 126 ? 2 : 8;
                if (received.size() < 2 + bytes)
                    return;
                length = 0;
                for (int i = 0; i < bytes; ++i)
                    length = (length << 8) | byte(2 + i);
                offset += bytes;
            }
            if (received.size() < offset + static_cast<qsizetype>(length))
                return;
            frames.append({static_cast<quint8>(byte(0) & 0x0F), received.mid(offset, static_cast<qsizetype>(length))});
            received.remove(0, offset + static_cast<qsizetype>(length));
        }
    }

    // Reads until the host sends its close frame or drops the connection;
    // the close code, or 0 when the connection ended without one.
    std::optional<int> waitClosed()
    {
        std::optional<int> code;
        waitUntil([&] {
            readFrames();
            for (const auto &[opcode, payload] : std::as_const(frames)) {
                if (opcode == closeFrame)
                    code = payload.size() >= 2 ? (static_cast<quint8>(payload[0]) << 8) | static_cast<quint8>(payload[1]) : 0;
            }
            if (!code && socket.state() == QAbstractSocket::UnconnectedState)
                code = 0;
            return code.has_value();
        });
        return code;
    }

    bool waitForText(const QByteArray &needle)
    {
        return waitUntil([&] {
            readFrames();
            return std::any_of(frames.cbegin(), frames.cend(), [&](const auto &frame) {
                return frame.first == textFrame && frame.second.contains(needle);
            });
        });
    }

    QTcpSocket socket;
    QByteArray received;
    QList<QPair<quint8, QByteArray>> frames;
};

