/*
 * Binds a loopback socket that never listens, so connections to its port are refused; the port
 * stays held until destruction closes the socket.
 */
#include "RefusingPort.h"

#include "LoopbackServer.h"

#include <unistd.h>

RefusingPort::RefusingPort()
{
    m_fd = LoopbackServer::BindLoopbackSocket(m_port);
}

RefusingPort::~RefusingPort()
{
    close(m_fd);
}
