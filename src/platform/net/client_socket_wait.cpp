// The bounded wait of a client socket, for owners that poll it within a frame.
#include <poll.h>

#include "platform/net/client_socket.h"

namespace velorin::platform {

bool CClientSocket::waitReady(uint32_t ms) const {
    if (handle_ < 0) return true;
    const bool sending = state_ != STATE_CONNECTED || !queue_.empty();
    pollfd poller{handle_, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
    // A failed poll counts as ready: the next step of the owner meets and reports the error.
    return ::poll(&poller, 1, static_cast<int>(ms)) != 0;
}

}  // namespace velorin::platform
