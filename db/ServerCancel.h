#pragma once

namespace bn::db {

class Connection;

// Cancels, from any thread, the statement a server connection runs: the
// statement then fails as cancelled; a connection between statements is left
// as it is. Made on the connection's own thread, while it is open; on the
// embedded engine there is nothing to cancel.
class ServerCancel {
public:
    explicit ServerCancel(const Connection& conn);
    ~ServerCancel();
    ServerCancel(const ServerCancel&) = delete;
    ServerCancel& operator=(const ServerCancel&) = delete;

    // False when there is nothing to cancel through or the server could not
    // be asked.
    bool cancel();

private:
    void* m_cancel = nullptr; // libpq's PGcancel
};

} // namespace bn::db
