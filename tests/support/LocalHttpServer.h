// An HTTP server on 127.0.0.1 that a test starts for itself: each path answers as told; other
// paths get 404. A body may come in pieces with a pause between them, or stop after some of them
// and hold the line open.
#pragma once

#include <upgrade/Upgrade.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace testsupport {

class LocalHttpServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int pieces = 1;           // the body in this many pieces
        int pauseMs = 0;          // between two pieces
        int stopAfterPieces = -1; // send this many pieces, then nothing more (the line stays open)
    };

    LocalHttpServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }
    QString address(const QString& folder = QStringLiteral("updates")) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(folder);
    }
    void answer(const QByteArray& path, const Answer& answer) { m_answers[path] = answer; }
    // Stops listening and drops every open line: the server is gone.
    void close()
    {
        m_server.close();
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->abort();
    }
    // The bytes the client had received when each piece after the first was sent.
    QList<qint64> seenAtPieces;
    const upgrade::DownloadProgress* progress = nullptr;

private:
    void serve(QTcpSocket* socket)
    {
        m_requests[socket] += socket->readAll();
        if (!m_requests[socket].contains("\r\n\r\n"))
            return;
        const QList<QByteArray> line = m_requests[socket].split(' ');
        const QByteArray path = line.value(1);
        if (!m_answers.contains(path)) {
            socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        }
        const Answer answer = m_answers.value(path);
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: " +
                      QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n");
        sendPiece(socket, answer, 0);
    }
    void sendPiece(QPointer<QTcpSocket> socket, const Answer& answer, int index)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (index == answer.stopAfterPieces)
            return;
        if (index > 0 && progress)
            seenAtPieces << progress->receivedBytes.load();
        const int size = (answer.body.size() + answer.pieces - 1) / answer.pieces;
        socket->write(answer.body.mid(index * size, size));
        if (index + 1 >= answer.pieces) {
            socket->disconnectFromHost();
            return;
        }
        QTimer::singleShot(answer.pauseMs, this,
                           [this, socket, answer, index] { sendPiece(socket, answer, index + 1); });
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QMap<QTcpSocket*, QByteArray> m_requests;
    QMap<QByteArray, Answer> m_answers;
};

} // namespace testsupport
