#pragma once

#include <string_view>

namespace bn::db {

class CachedStatement;

// The rows of a read that ran (Connection::runRead), without a QVariant for
// every value: from SQLite's own statement, or from the whole result the
// server's driver keeps. A read of a million rows spends more on the
// driver's values than on the statement.
class RawRows {
public:
    explicit RawRows(CachedStatement& st);
    // False when the rows can be read through the driver only.
    bool valid() const { return m_direct || m_result; }
    // The number of rows when it is known before they are read (the
    // server's), else -1.
    int count() const { return m_result ? m_rows : -1; }
    // The next row; false at the end, or after a failure (failed()).
    bool next();
    bool failed() const;
    bool isNull(int column) const;
    // The value as UTF-8 text; empty for null. Valid until the next row on
    // SQLite, until the statement goes on the server.
    std::string_view text(int column) const;
    // The value as a number; 0 for null. The server's text of a number reads
    // back as the very double it sent.
    double number(int column) const;
    // Whether the column is of the server's single-precision type (real),
    // whose text reads back exactly as a float: its sums are made in single
    // precision, as the server makes them.
    bool single(int column) const;
    float singleNumber(int column) const;

private:
    CachedStatement& m_st;
    bool m_direct = false;
    const void* m_result = nullptr; // the server's PGresult
    int m_rows = 0;
    int m_row = -1;
};

} // namespace bn::db
