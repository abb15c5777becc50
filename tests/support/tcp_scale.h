/*
 * Plays a scale over loopback TCP: the server's signal fills the client list and a timer writes to
 * it, so both need a running event loop.
 */
#pragma once

#include "devices/scale_simulator.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace korva::test {

// A scale on a loopback TCP port: every connected client gets a frame of the simulator every 40 ms.
class TcpScale : public QObject {
public:
    devices::ScaleSimulator simulator{devices::ScaleModel::Generic};
    QTcpServer server;
    QList<QTcpSocket*> clients;
    QTimer ticker;

    TcpScale()
    {
        // Port 0 lets the system pick a free port; read it from server.serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = server.nextPendingConnection())
                clients << socket;
        });
        connect(&ticker, &QTimer::timeout, this, [this] {
            const QByteArray frame = simulator.nextFrame();
            // Closed sockets stay in the list, hence the state check.
            for (QTcpSocket* socket : std::as_const(clients))
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(frame);
        });
        ticker.start(40);
    }
    int connected() const
    {
        int n = 0;
        for (QTcpSocket* socket : clients)
            n += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }
};

} // namespace korva::test
