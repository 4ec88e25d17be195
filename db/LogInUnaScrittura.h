#pragma once

namespace bn::db {

// The embedded engine writes each page of a commit to its write-ahead log as
// two writes of its own (the frame's header, then the page): a sale's 40-60
// pages were about a hundred system calls before the one flush to the disk.
// Installed once as the engine's default file layer (over the system's
// own), it gathers the log's consecutive writes and hands them down in one
// write: at the commit's last page, before anything reads, flushes, measures
// or truncates the log, and before a write elsewhere in it. What another
// connection can see of the log (a commit) is therefore in the file, in the
// same order, whatever the connection's synchronous setting. The other files
// are the system layer's own.
// Call after the engine's global settings and before its first database.
void installaLogInUnaScrittura();

} // namespace bn::db
