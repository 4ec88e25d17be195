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
// its own plan). The connection's setting is put back at the end.
class PianoPerData {
public:
    explicit PianoPerData(db::Connection& conn);
    ~PianoPerData();
    PianoPerData(const PianoPerData&) = delete;
    PianoPerData& operator=(const PianoPerData&) = delete;

private:
    db::Connection* m_conn = nullptr;
};

} // namespace statistiche
} // namespace bn
