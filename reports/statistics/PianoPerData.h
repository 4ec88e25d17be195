#pragma once

namespace bn {

namespace db {
class Connection;
}

namespace statistiche {

// For the life of the guard, each run of a statement the connection keeps
// prepared on PostgreSQL is planned for its own values. After a few runs the
// server would settle on one plan for any range of dates, and the plan that
// suits a day reads a year of sales row by row (several times slower than
// its own plan). The server's compilation of a statement to machine code is
// off too: the reckoned cost of these statements is high enough to start it,
// and compiling took longer than the whole run without it. The connection's
// settings are put back at the end.
class PianoPerData {
public:
    explicit PianoPerData(db::Connection& conn);
    ~PianoPerData();
    PianoPerData(const PianoPerData&) = delete;
    PianoPerData& operator=(const PianoPerData&) = delete;

private:
    db::Connection* m_conn = nullptr;
    bool m_piano = false;
    bool m_compilazione = false;
};

} // namespace statistiche
} // namespace bn
