#pragma once

namespace bn::db {

class Connection;

// For the life of the guard, each run of a statement the connection keeps
// prepared on PostgreSQL is planned for its own values. After a few runs the
// server settles on one plan for any values, made from average estimates:
// the plan that suits a day reads a year of sales row by row, and the plan
// that suits an article of a few movements takes an article of thousands
// through every small table it joins row by row (several times slower than
// their own plans). The server's compilation of a statement to machine code
// is off too: the reckoned cost of these statements can be high enough to
// start it, and compiling took longer than the whole run without it. The
// connection's settings are put back at the end. Nothing on the embedded
// engine.
class PianoPerValori {
public:
    explicit PianoPerValori(Connection& conn);
    ~PianoPerValori();
    PianoPerValori(const PianoPerValori&) = delete;
    PianoPerValori& operator=(const PianoPerValori&) = delete;

private:
    Connection* m_conn = nullptr;
    bool m_piano = false;
    bool m_compilazione = false;
};

} // namespace bn::db
